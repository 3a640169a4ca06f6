#include "main.h"

#include "platform/async/background_task.h"
#include "startup.h"
#include "ui/root/build_error_fallback.h"

#include "app_controller.h"
#include "services/client_error_reporter.h"
#include "services/intake/incoming_inbox.h"
#include "services/clock.h"
#include "services/preferences.h"
#include "platform/secure_store/secure_store.h"

#include <QWidget>
#include <QWindow>

namespace {

// Started without awaiting: failures go to the uncaught-error hook.
QCoro::Task<void> runUnawaited(QCoro::Task<void> task, QString context)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // Work that ended with its owner (the window closed meanwhile) is no error.
        if (std::exception_ptr error = reportable(std::current_exception()))
            ErrorHooks::uncaughtError(ErrorDetails{error, QString(), context});
    }
}

} // namespace

QCoro::Task<void> appMain(QStringList arguments, std::function<void(QWidget *root)> setRootView)
{
    Q_UNUSED(arguments);
    QCoro::Task<void> running = appMainWith(AppStart{}, std::move(setRootView));
    co_await std::move(running);
}

QCoro::Task<void> appMainWith(AppStart start, std::function<void(QWidget *root)> setRootView)
{
    installBuildErrorFallback();
    // Qt builds the accessibility tree of every widget on demand, identifiers included: there
    // is nothing to switch on here.

    // Nothing is received until the inbox is started below.
    std::unique_ptr<IncomingInbox> inbox = start.makeInbox ? start.makeInbox() : IncomingInbox::forPlatform();

    const StartupPlan plan = start.plan ? *start.plan : StartupPlan::decide();
    QCoro::Task<BuiltRoot> building = buildRoot(plan, inbox.get(), std::move(start.services));
    const BuiltRoot root = co_await std::move(building);
    if (!root.controller) {
        // The build check failed: no backend, and dropped files stay with the host.
        setRootView(root.app);
        co_return;
    }
    IncomingInbox *started = inbox.release();
    started->setParent(root.app); // lives as long as the root view
    setRootView(root.app);

    // Started without awaiting, in this order: the controller, then the inbox (which tells the
    // host that the application is ready for the files it holds).
    AppController *controller = root.controller;
    runUnawaited(controller->initialize(), QStringLiteral("beim Start"));
    runUnawaited(started->start(), QStringLiteral("beim Empfang von Dateien"));
    if (QWidget *window = root.app->window(); window && window->windowHandle())
        followApplicationLifecycle(*controller, window->windowHandle());
}
