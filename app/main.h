#pragma once

#include "startup.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IncomingInbox;
class QWidget;

// What the entry starts from; each part left empty takes the program's own (the compiled
// settings, the system's services, the platform's inbox). Tests fill them.
struct AppStart
{
    std::optional<StartupPlan> plan;
    RootServices services;
    std::function<std::unique_ptr<IncomingInbox>()> makeInbox;
};

// The application's entry, called by the host once with its command-line arguments (without
// the program name; they are ignored). It hands the root view to setRootView as soon as it
// exists (the host puts it into its window and takes ownership), then starts the controller
// and the incoming-files inbox without awaiting them, and completes.
QCoro::Task<void> appMain(QStringList arguments, std::function<void(QWidget *root)> setRootView);

// The same entry over the given start.
QCoro::Task<void> appMainWith(AppStart start, std::function<void(QWidget *root)> setRootView);
