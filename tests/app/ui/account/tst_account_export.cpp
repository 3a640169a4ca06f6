#include "ui/account/account_page.h"
#include "ui/account/account_screen.h"

#include "l10n/app_localizations.h"
#include "services/files/document_file_output.h"
#include "support/stand_in/hosted_controller.h"
#include "support/zip_reader.h"
#include "ui/kit/live_region.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/domain/text_helpers.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::Reply;

namespace {

// What the person does in the save dialog of each part.
struct Dialogs
{
    QString folder;
    int cancelAt = 0; // the part whose dialog is cancelled (1-based); 0: none
    int stopAfter = 0; // the part after whose saving Stop is pressed; 0: none
    bool unwritable = false; // the chosen place cannot be written
    // Becomes null by itself when the screen is destroyed; saveOne tests it before searching for
    // child widgets.
    QPointer<AccountScreen> screen;
    // Dialogs opened so far, counting the current one, so during a call it equals the 1-based part
    // number that cancelAt and stopAfter are compared with.
    int asked = 0;
    // One entry per dialog that opened while the progress label existed; with the label present
    // from the start, entry 0 belongs to the first dialog.
    QStringList progressSeen;
};

// Stands for one save dialog plus the writing of its part. Empty means the person cancelled, a
// path means the part is saved, and an exception means the place could not be written. The
// arguments are taken by value, so the coroutine keeps its own copies and its own share of the
// script for as long as it lives.
QCoro::Task<std::optional<QString>> saveOne(std::shared_ptr<Dialogs> dialogs, QByteArray bytes, QString name)
{
    ++dialogs->asked;
    // Read before the script decides the outcome, so a cancelled or failing dialog also leaves its
    // progress text behind.
    if (dialogs->screen)
        if (auto *text = dialogs->screen->findChild<QLabel *>(QStringLiteral("account-export-progress-text")))
            dialogs->progressSeen << text->text();
    if (dialogs->asked == dialogs->cancelAt)
        co_return std::nullopt;
    // For an unwritable place the path runs through directories that nobody created under the
    // temporary folder, so the write fails there while the folder itself stays empty.
    const QString path =
        (dialogs->unwritable ? dialogs->folder + QStringLiteral("/missing/folder") : dialogs->folder)
        + QLatin1Char('/') + name;
    QString error;
    if (!writeFileCommitted(path, bytes, &error))
        throw std::runtime_error(error.toStdString());
    // Stop is pressed after the write, so the current part still counts as saved: stopAfter 1
    // leaves one file and stopAfter 2 leaves two.
    if (dialogs->asked == dialogs->stopAfter && dialogs->screen)
        dialogs->screen->findChild<QPushButton *>(QStringLiteral("account-export-stop"))->click();
    co_return path;
}

} // namespace

// The account screen's export over the real hosted-service backend and the local HTTPS stand-in.
class AccountExportTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<stand_in::HostedController> app;
    stand_in::StandInServer *server = nullptr;
    AppController *controller = nullptr;
    QString userId;

    // Documents counted at 60,000,000 bytes each: one part per document.
    void addDocuments(int count)
    {
        // Numbered from 1 so that the ids match the part numbers: with three documents, d2 is the
        // content of part 2.
        for (int i = 1; i <= count; ++i) {
            const std::string id = "d" + std::to_string(i);
            server->table(QStringLiteral("documents"))
                .push_back(json{{"id", id},
                                {"user_id", userId.toStdString()},
                                {"title", "Brief " + std::to_string(i)},
                                {"category", "other"},
                                {"status", "ready"},
                                {"created_at", "2026-02-01T00:00:00Z"},
                                {"page_count", 1},
                                {"size_bytes", 60'000'000},
                                {"mime_type", "application/pdf"},
                                {"folder_id", nullptr},
                                {"needs_review", false},
                                {"original_name", "Brief" + std::to_string(i) + ".pdf"},
                                {"version", 1},
                                {"pages_unread", 0},
                                {"original_mime", nullptr},
                                {"source_name", nullptr},
                                {"source_truncated", false},
                                {"read_error", nullptr},
                                {"text", "Text"}});
            // The stored object is a few bytes long; the large size stands in the table row alone.
            // Its path holds the document id as a folder, which lets exportInParts break one
            // document by matching on "/d2/".
            server->putObject(QStringLiteral("documents"), userId + QStringLiteral("/d%1/original").arg(i),
                              QByteArray("%PDF-") + QByteArray::number(i));
        }
    }

private Q_SLOTS:
    // Runs before each data row, so no document or scripted fault carries over from the row
    // before. The export needs a signed-in user, and userId is part of the table rows and object
    // paths that addDocuments writes.
    void init()
    {
        app = std::make_unique<stand_in::HostedController>();
        server = &app->server;
        controller = app->controller.get();
        await(controller->initialize());
        userId = app->signInWithCode(QStringLiteral("lena@example.org"));
        QVERIFY(controller->session().user());
    }

    // The two raw pointers point into app, so they are cleared before app is destroyed.
    void cleanup()
    {
        controller = nullptr;
        server = nullptr;
        app.reset();
    }

    void exportInParts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("documents");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<bool>("failSecond");
        QTest::addColumn<bool>("unwritable");
        // Number of archives expected in the folder at the end. A cancelled or failed part does
        // not count: cancelling dialog 2 leaves 1.
        QTest::addColumn<int>("written");
        QTest::addColumn<QString>("message"); // "saved", "stopped", "failed", "generic" or empty
        QTest::newRow("de: three parts saved") << "de" << 3 << 0 << 0 << false << false << 3 << "saved";
        QTest::newRow("fa: three parts saved") << "fa" << 3 << 0 << 0 << false << false << 3 << "saved";
        QTest::newRow("de: second dialog cancelled")
            << "de" << 3 << 2 << 0 << false << false << 1 << "stopped";
        QTest::newRow("de: stopped after the first part")
            << "de" << 3 << 0 << 1 << false << false << 1 << "stopped";
        QTest::newRow("fa: stopped after the second part")
            << "fa" << 3 << 0 << 2 << false << false << 2 << "stopped";
        QTest::newRow("de: server fails in the second part")
            << "de" << 3 << 0 << 0 << true << false << 1 << "failed";
        QTest::newRow("fa: server fails in the second part")
            << "fa" << 3 << 0 << 0 << true << false << 1 << "failed";
        QTest::newRow("de: the place cannot be written")
            << "de" << 3 << 0 << 0 << false << true << 0 << "generic";
        QTest::newRow("de: one part says nothing") << "de" << 1 << 0 << 0 << false << false << 1 << "";
    }

    void exportInParts()
    {
        QFETCH(QString, language);
        QFETCH(int, documents);
        QFETCH(int, cancelAt);
        QFETCH(int, stopAfter);
        QFETCH(bool, failSecond);
        QFETCH(bool, unwritable);
        QFETCH(int, written);
        QFETCH(QString, message);
        addDocuments(documents);
        // Only the download of d2 is answered with status 500. Part 1 is therefore saved first,
        // and the failure has to leave that file in place while the export ends with an error
        // message.
        if (failSecond)
            server->scriptFault("GET",
                                QStringLiteral("/storage/v1/object/documents/") + userId
                                    + QStringLiteral("/d2/"),
                                Fault::answer(Reply::json(500, json{{"statusCode", "500"},
                                                                    {"error", "x"},
                                                                    {"message", "down"}})));

        QWidget window;
        LocalizationScope::install(&window, language);
        auto *layout = new QVBoxLayout(&window);
        auto *navigator = new Navigator(&window);
        layout->addWidget(navigator);
        navigator->setHome(new QWidget);
        auto *page = new AccountPage(*controller, BuildSettings{}, nullptr);
        navigator->pushPage(page);
        window.resize(800, 900);
        window.show();
        const AppLocalizations &l = AppLocalizations::of(&window);

        // Both the folder and the script must be ready before the export row is clicked, since the
        // first dialog may open as soon as the first part has arrived.
        QTemporaryDir target;
        auto dialogs = std::make_shared<Dialogs>();
        dialogs->folder = target.path();
        dialogs->cancelAt = cancelAt;
        dialogs->stopAfter = stopAfter;
        dialogs->unwritable = unwritable;
        dialogs->screen = page->screen();
        // Replaces the real dialog. The lambda is no coroutine itself: it passes its captured
        // pointer to saveOne as an argument, so the running task does not depend on the lambda's
        // captures.
        page->screen()->setExportSaver(std::make_shared<DialogExportSaver>(
            [dialogs](QByteArray bytes, QString name, std::optional<QString>) {
                return saveOne(dialogs, bytes, name);
            }));

        // What assistive technology is told.
        auto told = std::make_shared<QStringList>();
        kit::setAnnouncementListener([told](QWidget *w) {
            if (auto *label = qobject_cast<QLabel *>(w))
                *told << label->text();
        });
        // A failing QCOMPARE or QVERIFY returns from the function at once, so the listener is
        // removed by a guard and not by a last line. The guard is declared after the window and
        // thus runs before the window is destroyed.
        const auto quiet = qScopeGuard([] { kit::setAnnouncementListener(nullptr); });

        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("account-export")), Qt::LeftButton);
        // The export runs through the event loop and local network calls, so the test waits up to
        // 15 seconds for the screen to become idle before it looks at the folder.
        QTRY_VERIFY_WITH_TIMEOUT(!page->screen()->busy(), 15000);
        QVERIFY(!page->screen()->exporting());

        // Whole archives only, under the names the server gave them.
        const QStringList files =
            QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(files.size(), written);
        // The size check above has passed, so files.first() exists when there is a single
        // document. One part carries no part number in the expected names, hence any name is
        // accepted there; with three documents part 2 must be "Teil-2-von-3".
        for (int i = 1; i <= written; ++i) {
            const QString name =
                documents == 1 ? files.first()
                               : QStringLiteral("Vorlind-Export-Teil-%1-von-%2.zip").arg(i).arg(documents);
            QVERIFY2(files.contains(name), qPrintable(files.join(u',')));
            QFile archive(target.filePath(name));
            QVERIFY(archive.open(QIODevice::ReadOnly));
            QVERIFY2(!readZipArchive(archive.readAll()).isEmpty(), qPrintable(name));
        }
        // The progress said how far the export had come when each dialog opened.
        if (documents == 3 && !unwritable)
            QCOMPARE(dialogs->progressSeen.first(), l.exportProgress(0, 3));
        // The second entry needs a second dialog, and one part had been saved when it opened,
        // hence 1 of 3.
        if (documents == 3 && written >= 2 && !failSecond)
            QCOMPARE(dialogs->progressSeen.at(1), l.exportProgress(1, 3));

        MessageHost *host = MessageHost::of(page);
        const QString shown = host && host->isShowing() ? host->text() : QString();
        // For a stopped export the number of saved parts is in the text, for example 1 of 3 after
        // the second dialog is cancelled. The row with one document expects no message at all.
        const QString expected = message == u"saved"     ? l.exportPartsSaved(3, 3)
                                 : message == u"stopped" ? l.exportPartsStopped(written, 3)
                                 : message == u"failed"
                                     ? errorMessage(l, QStringLiteral("storage_unavailable"))
                                 : message == u"generic" ? l.genericError()
                                                         : QString();
        // Compared even when nothing is expected, so an unexpected message fails the row too.
        QCOMPARE(shown, expected);
        // The outcome is also told, not only painted for a while.
        if (!expected.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(told->contains(expected), qPrintable(told->join(u'|')), 5000);
        // The row has to be usable again after each outcome, including failure and cancelling.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("account-export"))->isEnabled());
    }
};

QTEST_MAIN(AccountExportTest)
#include "tst_account_export.moc"
