// The whole road in the real window: the host window with its real drop channel runs the
// program's entry with settings pointing at the development server, which runs as its own
// process. Each step looks for what the user sees by the widgets' identifiers; a failing step
// leaves a screenshot next to the test log.
#include "app_controller.h"
#include "host/host_window.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/deadlines/deadline_controller.h"
#include "services/files/document_file_output.h"
#include "services/preferences.h"
#include "support/letter_pdf.h"
#include "support/zip_reader.h"
#include "ui/account/account_screen.h"
#include "ui/document/reader/document_reader.h"
#include "ui/ovra_sheet.h"
#include "ui/root/ovra_app.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

const QString address = QStringLiteral("ada@example.org");
const QString terms = QStringLiteral("customer-2026-11-27.1");

const QStringList letterLines{QStringLiteral("Hausverwaltung Lindenhof"),
                              QStringLiteral("Nebenkostenabrechnung 2026 für Ihre Wohnung"),
                              QStringLiteral("Bitte überweisen Sie die Nachzahlung bis zum 15.02.2027."),
                              QStringLiteral("Mit freundlichen Grüßen")};

// What the person does in each save dialog of the export: saves the part in the folder.
QCoro::Task<std::optional<QString>> saveExportPart(QString folder, QByteArray bytes, QString name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QString error;
    if (!writeFileCommitted(path, bytes, &error))
        throw std::runtime_error(error.toStdString());
    co_return path;
}

} // namespace

class TestE2eWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    QProcess server;
    QStringList serverLines;
    QUrl serverUrl;
    QString caFile;
    std::unique_ptr<HostWindow> window;
    QPointer<OvraApp> root;
    // The road's steps run in order on one window; a step after a failed one has nothing to do.
    bool onRoad = false;
    QString documentId;
    QByteArray letter;

    template <typename W = QWidget> W *find(const QString &id) const
    {
        if (!window)
            return nullptr;
        for (W *candidate : window->findChildren<W *>(id))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }

    template <typename W = QWidget> W *findPrefix(const QString &prefix) const
    {
        if (!window)
            return nullptr;
        for (W *candidate : window->findChildren<W *>())
            if (candidate->isVisible() && candidate->objectName().startsWith(prefix))
                return candidate;
        return nullptr;
    }

    // A visible row of a kept deadline ("row-" and the deadline's identifier).
    QWidget *deadlineRow() const
    {
        static const QRegularExpression rowId(QStringLiteral("^row-(?!open-|menu)"));
        if (!window)
            return nullptr;
        for (QWidget *w : window->findChildren<QWidget *>(rowId))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    bool click(const QString &id)
    {
        if (!QTest::qWaitFor([&] { return find<QAbstractButton>(id) && find<QAbstractButton>(id)->isEnabled(); }, 10000))
            return false;
        find<QAbstractButton>(id)->click();
        return true;
    }

    // Ticks the box once the page has settled.
    bool tick(const QString &id)
    {
        return QTest::qWaitFor([&] {
            QCheckBox *box = find<QCheckBox>(id);
            if (box && box->isEnabled() && !box->isChecked())
                box->click();
            return box && box->isChecked();
        }, 10000);
    }

    bool type(const QString &id, const QString &text)
    {
        if (!QTest::qWaitFor([&] { return find<QLineEdit>(id) != nullptr; }, 10000))
            return false;
        QLineEdit *field = find<QLineEdit>(id);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        return true;
    }

    std::optional<QString> codeFor(const QString &email) const
    {
        const QString prefix = QStringLiteral("Sign-in code for %1: ").arg(email);
        for (auto it = serverLines.crbegin(); it != serverLines.crend(); ++it)
            if (it->startsWith(prefix))
                return it->mid(prefix.size()).trimmed();
        return std::nullopt;
    }

    // Whether a visible label inside the widget reads exactly the text, or holds it in a line.
    static bool labelIn(QWidget *widget, const QString &text)
    {
        if (!widget)
            return false;
        for (QLabel *label : widget->findChildren<QLabel *>())
            if (label->isVisible() && (label->text() == text || label->text().contains(text)))
                return true;
        return false;
    }

    void startProgram(bool onboarded, std::optional<QUrl> backend = std::nullopt)
    {
        const QString origin = backend.value_or(serverUrl).toString();
        const BuildSettings settings{origin, QStringLiteral("vorlind-dev-publishable-key"), origin, terms};
        AppStart start;
        start.plan = StartupPlan::decide(settings);
        QVERIFY2(start.plan->problems().isEmpty(), qPrintable(start.plan->problems().join(u',')));
        start.services.sessionStore = std::make_unique<platform::MemorySecureStore>();
        start.services.secureStore = std::make_shared<platform::MemorySecureStore>();
        auto preferences = std::make_unique<MemoryPreferences>();
        preferences->values.insert(QStringLiteral("onboarded"), onboarded);
        preferences->values.insert(QStringLiteral("locale"), QStringLiteral("de"));
        start.services.preferences = std::move(preferences);
        start.services.applicationDataDirectory = folder.filePath(QStringLiteral("app"));
        start.services.systemLanguage = QStringLiteral("de_DE");

        window.reset();
        window = std::make_unique<HostWindow>(HostWindow::systemChannels());
        auto shared = std::make_shared<AppStart>(std::move(start));
        QPointer<OvraApp> *seen = &root;
        window->start({}, [shared, seen](QStringList, std::function<void(QWidget *)> setRootView) {
            return appMainWith(std::move(*shared), [setRootView, seen](QWidget *view) {
                *seen = qobject_cast<OvraApp *>(view);
                setRootView(view);
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(root, 10000);
    }

    // Drops the files on the window as the desktop would.
    bool drop(const QStringList &paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        QWidget *target = window.get();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        server.setProgram(QStringLiteral(VORLIND_DEVSERVER_PATH));
        server.setArguments({QStringLiteral("--data"), folder.filePath(QStringLiteral("server")),
                             QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--step-ms"),
                             QStringLiteral("300")});
        server.setProcessChannelMode(QProcess::MergedChannels);
        connect(&server, &QProcess::readyReadStandardOutput, this, [this] {
            while (server.canReadLine())
                serverLines << QString::fromUtf8(server.readLine()).trimmed();
        });
        server.start();
        QVERIFY(server.waitForStarted(5000));
        static const QRegularExpression listening(QStringLiteral("^Listening on (https://\\S+)$"));
        static const QRegularExpression ca(QStringLiteral("^CA certificate: (.+)$"));
        QTRY_VERIFY_WITH_TIMEOUT(serverLines.filter(QStringLiteral("CA certificate:")).size() == 1, 10000);
        for (const QString &line : serverLines) {
            if (const auto m = listening.match(line); m.hasMatch())
                serverUrl = QUrl(m.captured(1));
            if (const auto m = ca.match(line); m.hasMatch())
                caFile = m.captured(1);
        }
        QVERIFY(serverUrl.isValid());
        // What a development build does with its CA file setting, for this test process.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile));
        QSslConfiguration::setDefaultConfiguration(ssl);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            onRoad = false;
        if (QTest::currentTestFailed() && window) {
            const QString shot = QDir::current().filePath(
                QStringLiteral("e2e-%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
            window->grab().save(shot);
            qWarning("screenshot of the failed step: %s", qPrintable(shot));
            qWarning("server said:\n%s", qPrintable(serverLines.join(u'\n')));
        }
    }

    void cleanupTestCase()
    {
        window.reset();
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }

    void signInAddALetterAndSeeItFiled()
    {
        startProgram(true);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);

        // Sign in with the code the server printed, giving the consents on the way.
        QVERIFY(type(QStringLiteral("auth-email"), address));
        QVERIFY(click(QStringLiteral("auth-submit")));
        QVERIFY(tick(QStringLiteral("auth-terms")));
        QVERIFY(tick(QStringLiteral("health-consent")));
        QVERIFY(click(QStringLiteral("auth-submit")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-code")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(codeFor(address), 10000);
        QVERIFY(type(QStringLiteral("auth-code"), *codeFor(address)));
        QVERIFY(click(QStringLiteral("auth-submit")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 20000);
        QCOMPARE(root->controller().user()->email, address);
        QCOMPARE(root->controller().user()->termsVersion, std::optional<QString>(terms));

        // A letter dropped on the window is uploaded, read by the server and filed.
        const QString path = folder.filePath(QStringLiteral("Nebenkosten.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            letter = letterPdf(letterLines);
            file.write(letter);
        }
        QVERIFY(drop({path}));
        // The card names the document by its identifier (a UUID from the server).
        static const QRegularExpression cardId(
            QStringLiteral("^filed-card-([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})$"));
        auto filedCard = [this]() -> QWidget * {
            for (QWidget *w : window->findChildren<QWidget *>(cardId))
                if (w->isVisible())
                    return w;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(filedCard(), 20000);
        documentId = cardId.match(filedCard()->objectName()).captured(1);
        QVERIFY(serverLines.filter(QStringLiteral("Filed \"Hausverwaltung Lindenhof\" (ready, housing)")).size() == 1);

        // The card shows the title the server read and the deadline found in its text, written out; the
        // library counts the letter under its category.
        QTRY_COMPARE_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("filed-card-title"))->text().contains(
                                      QStringLiteral("Hausverwaltung Lindenhof")),
                                  true, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("filed-card-deadline-part")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(find(QStringLiteral("filed-card-deadline-part")), QStringLiteral("15. Februar 2027")),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("area-housing")), 10000);
        // Tiles are painted: their count is in the name read out to the user.
        QVERIFY2(find(QStringLiteral("area-housing"))->accessibleName().contains(QStringLiteral("1")),
                 qPrintable(find(QStringLiteral("area-housing"))->accessibleName()));

        // The card's title opens the document.
        QVERIFY(click(QStringLiteral("filed-card-title")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        onRoad = true;
    }

    void theOpenedLetterShowsItsPages()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // The reader shows the page the server rendered from the letter.
        QTRY_VERIFY_WITH_TIMEOUT(find<DocumentReader>(QStringLiteral("document-reader")), 10000);
        DocumentReader *reader = find<DocumentReader>(QStringLiteral("document-reader"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-page-1")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(reader->decodedPages().contains(1), 15000);
        QVERIFY(!find(QStringLiteral("document-page-error-1")));
    }

    void itsDeadlineIsFoundAndRemembered()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // The document's deadlines offer the date found in its text; remembering it keeps it.
        QVERIFY(click(QStringLiteral("document-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-deadlines-content")), 10000);
        // The sheet's section (the tool that opened it has the section's name too).
        QWidget *section = find(QStringLiteral("document-deadlines-content"));
        QVERIFY(section);
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(section, QStringLiteral("15. Februar")), 10000);
        auto remember = [this]() -> QAbstractButton * {
            for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->isEnabled() && b->objectName().startsWith(u"suggestion-")
                    && b->objectName().endsWith(u"-remember"))
                    return b;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(remember(), 10000);
        remember()->click();
        // The remembered deadline is a row of the document now, and the offer is gone.
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 15000);
        QVERIFY(labelIn(deadlineRow(), QStringLiteral("15. Feb")));
        QTRY_VERIFY_WITH_TIMEOUT(!remember(), 10000);
        const QList<Deadline> kept = root->controller().deadlines().deadlinesFor(documentId);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().dueDate, QDate(2027, 2, 15));
        QCOMPARE(deadlineRow()->objectName(), QStringLiteral("row-") + kept.first().id);

        // Closing the sheet and the document, the Deadlines tab lists it too.
        OvraSheet *sheet = nullptr;
        for (QWidget *w = section; w && !sheet; w = w->parentWidget())
            sheet = qobject_cast<OvraSheet *>(w);
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-deadlines-content")), 10000);
        QVERIFY(click(QStringLiteral("document-back")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 10000);
        QVERIFY(click(QStringLiteral("nav-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 10000);
        QVERIFY(labelIn(deadlineRow(), QStringLiteral("15. Feb")));
        QVERIFY(click(QStringLiteral("nav-documents")));
    }

    void theAccountIsExported()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("nav-account")));
        QTRY_VERIFY_WITH_TIMEOUT(find<AccountScreen>(QStringLiteral("account-screen")), 10000);
        // The save dialogs are the person's: here each part goes into one folder.
        const QString saved = folder.filePath(QStringLiteral("export"));
        QVERIFY(QDir().mkpath(saved));
        AccountScreen *account = find<AccountScreen>(QStringLiteral("account-screen"));
        account->setExportSaver(std::make_shared<DialogExportSaver>(
            [saved](QByteArray bytes, QString name, std::optional<QString>) { return saveExportPart(saved, bytes, name); }));
        QVERIFY(click(QStringLiteral("account-export")));
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(saved).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!account->exporting(), 20000);
        // The archive holds the letter as it was added.
        bool original = false;
        QStringList names;
        for (const QFileInfo &part : QDir(saved).entryInfoList(QDir::Files)) {
            QFile file(part.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const ZipEntryRead &entry : readZipArchive(file.readAll())) {
                names << entry.name;
                original = original || entry.bytes == letter;
            }
        }
        QVERIFY2(original, qPrintable(names.join(u',')));
    }

    void signingOutShowsTheSignInPage()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(find(QStringLiteral("account-screen")));
        QVERIFY(click(QStringLiteral("account-signout")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);
        QVERIFY(find(QStringLiteral("auth-email")));
        QVERIFY(!find(QStringLiteral("workspace-screen")));
        QVERIFY(!root->controller().user());
    }

    void theSampleWorkspaceNeedsNoServer()
    {
        // Nothing listens on port 1.
        startProgram(false, QUrl(QStringLiteral("https://127.0.0.1:1")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("onboarding-screen")), 15000);
        QVERIFY(click(QStringLiteral("onboarding-demo")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("area-all")), 10000);
        QVERIFY2(find(QStringLiteral("area-all"))->accessibleName().contains(QStringLiteral("4")),
                 qPrintable(find(QStringLiteral("area-all"))->accessibleName()));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-list")), 10000);
    }
};

QTEST_MAIN(TestE2eWindow)
#include "tst_e2e_window.moc"
