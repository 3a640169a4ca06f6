// The program's side of the start-up benchmark: the real start-up path (host window, entry,
// backend, controller, root view) over injected services, so that nothing touches the machine.
// It links what the Vorlind program links.
//
//   bench_startup_program first-page         until the first page paints (the progress page, or
//                                            whichever page the routing shows first)
//   bench_startup_program sample-workspace   as after a person chose "try without an account":
//                                            onboarding done, the sample workspace open; until
//                                            the main screen paints
#include "first_paint.h"

#include "host/host_window.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/intake/incoming_inbox.h"
#include "services/preferences.h"
#include "ui/onboarding/ai_consent_choice.h"
#include "ui/root/ovra_app.h"
#include "ui/workspace/workspace_screen.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>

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

} // namespace

int main(int argc, char **argv)
{
    const bool sampleWorkspace = argc >= 2 && std::strcmp(argv[1], "sample-workspace") == 0;
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Vorlind"));
    QTemporaryDir folder;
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

    HostWindow window;
    // The first page: a widget of the root's navigator's first page; with the sample workspace,
    // only once that page is the main screen.
    startup_bench::FirstPaint paint([&window, sampleWorkspace](QWidget *w) {
        auto *root = qobject_cast<OvraApp *>(window.childContent());
        QWidget *home = root && root->navigator() ? root->navigator()->home() : nullptr;
        if (!home || (sampleWorkspace && !qobject_cast<WorkspaceScreen *>(home)))
            return false;
        return w == home || home->isAncestorOf(w);
    });
    application.installEventFilter(&paint);
    auto shared = std::make_shared<AppStart>(std::move(start));
    window.start({}, [shared, sampleWorkspace](QStringList, std::function<void(QWidget *)> setRootView) {
        // Nothing of the sample workspace is kept between runs: it is entered the moment the
        // controller exists, before it starts, as the person's earlier choice would have it.
        std::function<void(QWidget *)> show = [setRootView, sampleWorkspace](QWidget *view) {
            if (auto *root = qobject_cast<OvraApp *>(view); root && sampleWorkspace)
                enterDemoWithoutAiChoice(root->controller());
            setRootView(view);
        };
        return appMainWith(std::move(*shared), std::move(show));
    });
    return QApplication::exec();
}
