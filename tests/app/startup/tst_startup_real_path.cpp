// The program's start-up path as a whole: the host window runs the entry with valid settings
// against the local HTTPS stand-in, shows the progress page, and then the page the root routes
// to; the inbox is started once the controller exists. Once directly, once as the program does
// it: the first frame, then the entry from an application library loaded beside it.
#include "support/built_paths.h"
#include "app_controller.h"
#include "host/app_module.h"
#include "host/first_frame.h"
#include "host/host_window.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/clock.h"
#include "services/intake/incoming_inbox.h"
#include "services/preferences.h"
#include "support/stand_in/stand_in_server.h"
#include "ui/auth/auth_screen.h"
#include "ui/kit/navigator.h"
#include "ui/root/ovra_app.h"

#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

class RecordingChannel : public IncomingChannel
{
public:
    explicit RecordingChannel(int *takes) : takes(takes) {}
    QCoro::Task<IncomingFiles> takePending() override
    {
        ++*takes;
        co_return IncomingFiles{};
    }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles{}; }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
    int *takes;
};

// The client trusts the stand-in's certificate like a public one.
void trust(const stand_in::StandInServer &server)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(server.caCertificates());
    QSslConfiguration::setDefaultConfiguration(ssl);
}

} // namespace

class TestStartupRealPath : public QObject
{
    Q_OBJECT
private slots:
    void startsIntoTheRoutedPage()
    {
        stand_in::StandInServer server;
        trust(server);

        const BuildSettings settings{server.url().toString(), server.publishableKey(),
                                     QStringLiteral("https://www.vorlind.example"),
                                     QStringLiteral("customer-2026-11-27.1")};
        QTemporaryDir folder;
        AppStart start;
        start.plan = StartupPlan::decide(settings);
        QVERIFY(start.plan->problems().isEmpty());
        start.services.sessionStore = std::make_unique<platform::MemorySecureStore>();
        start.services.secureStore = std::make_shared<platform::MemorySecureStore>();
        auto preferences = std::make_unique<MemoryPreferences>();
        preferences->values.insert(QStringLiteral("onboarded"), true);
        start.services.preferences = std::move(preferences);
        start.services.applicationDataDirectory = folder.path();
        start.services.systemLanguage = QStringLiteral("de_DE");
        int takes = 0;
        start.makeInbox = [&takes] {
            return std::make_unique<IncomingInbox>(std::make_unique<RecordingChannel>(&takes));
        };

        HostWindow window;
        QList<OvraApp::Home> seen;
        QPointer<OvraApp> root;
        auto shared = std::make_shared<AppStart>(std::move(start));
        window.start({}, [shared, &seen, &root](QStringList, std::function<void(QWidget *)> setRootView) {
            return appMainWith(std::move(*shared), [setRootView, &seen, &root](QWidget *view) {
                root = qobject_cast<OvraApp *>(view);
                if (root)
                    seen << root->home();
                setRootView(view);
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(root, 10000);
        // The first page shown is the progress page, before the start has read the preferences.
        QCOMPARE(seen.value(0), OvraApp::Home::progress);
        QVERIFY(window.isVisible());
        QCOMPARE(window.childContent(), root.data());
        // Then the controller's start routes: onboarding done, nobody signed in.
        QTRY_COMPARE_WITH_TIMEOUT(root->home(), OvraApp::Home::auth, 10000);
        QVERIFY(qobject_cast<AuthScreen *>(root->navigator()->home()));
        QVERIFY(root->controller().session().initialized());
        QTRY_COMPARE(takes, 1);
    }

    void startsFromTheApplicationLibrary()
    {
        stand_in::StandInServer server;
        trust(server);
        QTemporaryDir folder;
        qApp->setProperty("inboxTakes", 0);
        HostWindow window;
        startAfterFirstFrame(window, builtPath(Built::startupPathModule),
                             {server.url().toString(), server.publishableKey(), folder.path()});
        // The window's own first frame, before anything of the application exists.
        QVERIFY(qobject_cast<FirstFramePage *>(window.childContent()));
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OvraApp *>(window.childContent()), 10000);
        auto *root = qobject_cast<OvraApp *>(window.childContent());
        QCOMPARE(qApp->property("firstHome").toInt(), int(OvraApp::Home::progress));
        QTRY_COMPARE_WITH_TIMEOUT(root->home(), OvraApp::Home::auth, 10000);
        QVERIFY(qobject_cast<AuthScreen *>(root->navigator()->home()));
        QVERIFY(root->controller().session().initialized());
        QTRY_COMPARE(qApp->property("inboxTakes").toInt(), 1);
    }
};

QTEST_MAIN(TestStartupRealPath)
#include "tst_startup_real_path.moc"
