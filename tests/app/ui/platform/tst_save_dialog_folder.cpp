// The save dialogs (share, save a copy, calendar export, account export) open in a folder that
// exists: on a machine without a documents folder a dialog there proposed a path that could not
// be saved to.
#include "ui/platform/system_file_dialogs.h"
#include "ui/platform/system_open_file_dialog.h"
#include "ui/platform/system_save_file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

QCoro::Task<void> keepAnswer(QCoro::Task<std::optional<QString>> task,
                             std::optional<std::optional<QString>> *out)
{
    std::optional<QString> chosen = co_await std::move(task);
    *out = std::move(chosen);
}

} // namespace

class TestSaveDialogFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

    QString at(const QString &name) const { return QDir::cleanPath(home.filePath(name)); }

    // A fresh home: no documents folder, the desktop's folder names as given.
    void setUpHome(const QByteArray &userDirs)
    {
        for (const QString &name :
             QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QVERIFY(QFileInfo(home.filePath(name)).isDir() ? QDir(home.filePath(name)).removeRecursively()
                                                           : QFile::remove(home.filePath(name)));
        QVERIFY(QDir().mkpath(at(QStringLiteral(".config"))));
        if (!userDirs.isEmpty()) {
            QFile file(at(QStringLiteral(".config/user-dirs.dirs")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(userDirs);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(at(QStringLiteral(".config"))));
    }

    void theFirstExistingFolderIsProposed_data()
    {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QStringList>("existing"); // folders and (ending in ".txt") files made first
        QTest::addColumn<QString>("wanted"); // empty: none
        QTest::addColumn<QString>("expected");

        QTest::newRow("no documents folder") << QByteArray() << QStringList() << QString() << QString();
        QTest::newRow("the documents folder") << QByteArray() << QStringList{QStringLiteral("Documents")}
                                              << QString() << QStringLiteral("Documents");
        QTest::newRow("a renamed documents folder that is missing")
            << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n")
            << QStringList{QStringLiteral("Documents")} << QString() << QString();
        QTest::newRow("a renamed documents folder")
            << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n")
            << QStringList{QStringLiteral("Dokumente")} << QString() << QStringLiteral("Dokumente");
        QTest::newRow("the folder saved to before")
            << QByteArray() << QStringList{QStringLiteral("Documents"), QStringLiteral("Steuer")}
            << QStringLiteral("Steuer") << QStringLiteral("Steuer");
        QTest::newRow("the folder saved to before is gone")
            << QByteArray() << QStringList() << QStringLiteral("Steuer") << QString();
        QTest::newRow("the folder saved to before is a file now")
            << QByteArray() << QStringList{QStringLiteral("Documents"), QStringLiteral("Steuer.txt")}
            << QStringLiteral("Steuer.txt") << QStringLiteral("Documents");
    }

    void theFirstExistingFolderIsProposed()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QStringList, existing);
        QFETCH(QString, wanted);
        QFETCH(QString, expected);
        setUpHome(userDirs);
        for (const QString &name : existing) {
            if (name.endsWith(QLatin1String(".txt"))) {
                QFile file(at(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(QDir().mkpath(at(name)));
            }
        }
        const std::optional<QString> folder = wanted.isEmpty() ? std::nullopt
                                                               : std::optional<QString>(at(wanted));
        QCOMPARE(saveDialogFolder(folder), expected.isEmpty() ? at(QString()) : at(expected));
    }

    // The dialog itself, on a machine without a documents folder, opens in the home folder with
    // the name in it, so that saving at once writes there.
    void theDialogOpensInTheHomeFolderWithoutDocuments()
    {
        setUpHome({});
        QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        SystemSaveFileDialog dialogs;
        std::optional<std::optional<QString>> answer;
        // A coroutine of its own, not a capturing lambda: the lambda would be gone at the end of
        // this statement while its frame still reads the captures.
        QCoro::Task<std::optional<QString>> asking =
            dialogs.chooseSavePathIn(QStringLiteral("Brief.pdf"), QStringLiteral("(*.pdf)"), std::nullopt);
        QCoro::Task<void> choosing = keepAnswer(std::move(asking), &answer);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog =
                                      [] {
                                          for (QWidget *w : QApplication::topLevelWidgets())
                                              if (auto *d = qobject_cast<QFileDialog *>(w);
                                                  d && d->isVisible())
                                                  return d;
                                          return static_cast<QFileDialog *>(nullptr);
                                      }())
                                     != nullptr,
                                 5000);
        QCOMPARE(QDir::cleanPath(dialog->directory().absolutePath()), at(QString()));
        static_cast<QDialog *>(dialog)->accept(); // as the save button does
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
        QCOMPARE(*answer, std::optional<QString>(at(QStringLiteral("Brief.pdf"))));
    }

    // A file saved into another folder: the next save dialog opens there, whichever of the
    // program's dialogs it is (sharing, a copy, the calendar and the export each have their
    // own), and the open dialog stays in the documents folder, not the working directory.
    void theNextDialogOpensWhereTheLastSaveWent()
    {
        setUpHome({});
        QVERIFY(QDir().mkpath(at(QStringLiteral("Documents"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral("Steuer"))));
        const auto shownDialog = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    return d;
            return static_cast<QFileDialog *>(nullptr);
        };
        const auto save = [&](SaveFileDialog &dialogs, const QString &name,
                              const std::optional<QString> &into) -> std::optional<QString> {
            std::optional<std::optional<QString>> answer;
            // The closure outlives the suspended coroutine that refers to it.
            const auto body = [&]() -> QCoro::Task<void> {
                QCoro::Task<std::optional<QString>> asking =
                    dialogs.chooseSavePath(name, QStringLiteral("(*.pdf *.ics)"));
                answer = co_await std::move(asking);
            };
            auto choosing = body();
            QFileDialog *dialog = nullptr;
            if (!QTest::qWaitFor([&] { return (dialog = shownDialog()) != nullptr; }, 5000))
                return QStringLiteral("no dialog");
            const QString openedIn = QDir::cleanPath(dialog->directory().absolutePath());
            if (into) {
                dialog->setDirectory(*into);
                dialog->selectFile(name);
            }
            static_cast<QDialog *>(dialog)->accept();
            if (!QTest::qWaitFor([&] { return answer.has_value(); }, 5000))
                return QStringLiteral("no answer");
            return openedIn;
        };
        SystemSaveFileDialog sharing;
        SystemSaveFileDialog calendar;
        const std::optional<QString> first =
            save(sharing, QStringLiteral("Brief.pdf"), at(QStringLiteral("Steuer")));
        QVERIFY2(first && QFileInfo(*first).isDir(), qPrintable(first.value_or(QString())));
        QCOMPARE(save(calendar, QStringLiteral("Vorlind-2027-02-15.ics"), std::nullopt),
                 std::optional<QString>(at(QStringLiteral("Steuer"))));
        QCOMPARE(save(sharing, QStringLiteral("Brief.pdf"), std::nullopt),
                 std::optional<QString>(at(QStringLiteral("Steuer"))));

        SystemOpenFileDialog opening;
        QStringList chosen{QStringLiteral("unanswered")};
        // The closure outlives the suspended coroutine that refers to it.
        const auto body = [&]() -> QCoro::Task<void> {
            const QStringList extensions{QStringLiteral("pdf")};
            QCoro::Task<QStringList> asking = opening.chooseOpenPaths(extensions);
            chosen = co_await std::move(asking);
        };
        auto choosing = body();
        QFileDialog *dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = shownDialog()) != nullptr; }, 5000));
        QCOMPARE(QDir::cleanPath(dialog->directory().absolutePath()), at(QStringLiteral("Documents")));
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(chosen.isEmpty(), 5000);
    }
};

QTEST_MAIN(TestSaveDialogFolder)
#include "tst_save_dialog_folder.moc"
