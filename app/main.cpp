#include "main.h"

#include "startup.h"
#include "ui/build_error_fallback.h"

#include <QWidget>

QCoro::Task<void> appMain(QStringList arguments, std::function<void(QWidget *root)> setRootView)
{
    Q_UNUSED(arguments);
    installBuildErrorFallback();
    // Qt builds the accessibility tree of every widget on demand, identifiers included: there
    // is nothing to switch on here.

    // The incoming-files inbox (IncomingInbox::forPlatform) comes with file intake; nothing is
    // received until it is started below.
    IncomingInbox *inbox = nullptr;

    const StartupPlan plan = StartupPlan::decide();
    QCoro::Task<BuiltRoot> building = buildRoot(plan, inbox);
    const BuiltRoot root = co_await std::move(building);
    setRootView(root.app);

    if (root.controller) {
        // Started without awaiting, in this order, once the controller and the inbox exist:
        // AppController::initialize, then IncomingInbox::start (which tells the host that the
        // application is ready for the files it holds).
    }
}
