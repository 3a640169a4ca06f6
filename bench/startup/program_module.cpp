// The application library of the start-up benchmark's program: the program's own entry over
// injected services, so that nothing touches the machine. It links what the program's
// application library links.
#include "host/app_module.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/intake/incoming_inbox.h"
#include "services/preferences.h"
#include "ui/consent/ai_consent_choice.h"
#include "ui/root/ovra_app.h"
#include "ui/workspace/workspace_screen.h"

#include <QTemporaryDir>

namespace {

class QuietChannel : public IncomingChannel
{
public:
    QCoro::Task<IncomingFiles> takePending() override { co_return IncomingFiles{}; }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles{}; }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
};

bool sampleWorkspace = false;

QCoro::Task<void> benchEntry(QStringList arguments, std::function<void(QWidget *)> setRootView)
{
    sampleWorkspace = arguments.contains(QStringLiteral("sample-workspace"));
    static QTemporaryDir folder;
    AppStart start;
    // Valid settings; the project is a closed local port, so nothing leaves the machine.
    start.plan = StartupPlan::decide(BuildSettings{QStringLiteral("https://127.0.0.1:9"),
                                                   QStringLiteral("sb_publishable_bench"),
                                                   QStringLiteral("https://www.vorlind.example"),
                                                   QStringLiteral("customer-2026-11-27.1")});
    start.services.sessionStore = std::make_unique<platform::MemorySecureStore>();
    start.services.secureStore = std::make_shared<platform::MemorySecureStore>();
    auto preferences = std::make_unique<MemoryPreferences>();
    if (sampleWorkspace)
        preferences->values.insert(QStringLiteral("onboarded"), true);
    start.services.preferences = std::move(preferences);
    start.services.applicationDataDirectory = folder.path();
    start.makeInbox = [] { return std::make_unique<IncomingInbox>(std::make_unique<QuietChannel>()); };
    // Nothing of the sample workspace is kept between runs: it is entered the moment the
    // controller exists, before it starts, as the person's earlier choice would have it.
    std::function<void(QWidget *)> show = [setRootView](QWidget *view) {
        if (auto *root = qobject_cast<OvraApp *>(view); root && sampleWorkspace)
            enterDemoWithoutAiChoice(root->controller());
        setRootView(view);
    };
    co_await appMainWith(std::move(start), std::move(show));
}

} // namespace

// Whether a paint of w in the window is the frame the benchmark waits for: a paint of the first
// page the root routes to once the start has read the preferences (onboarding on a fresh
// start), or with the sample workspace, of the main screen.
bool countsAsMainPaint(QWidget *window, QWidget *w)
{
    auto *root = qobject_cast<OvraApp *>(static_cast<HostWindow *>(window)->childContent());
    QWidget *home = root && root->navigator() ? root->navigator()->home() : nullptr;
    if (!home || root->home() == OvraApp::Home::progress)
        return false;
    if (sampleWorkspace && !qobject_cast<WorkspaceScreen *>(home))
        return false;
    return w == home || home->isAncestorOf(w);
}

class BenchApp : public QObject, public AppModuleInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vorlind.AppModule/1")
    Q_INTERFACES(AppModuleInterface)
public:
    AppModule appModule() override { return {{}, benchEntry}; }
    // Asked by the benchmark's program, which has none of the application's classes.
    Q_INVOKABLE bool counts(QWidget *window, QWidget *w) const { return countsAsMainPaint(window, w); }
};

#include "program_module.moc"
