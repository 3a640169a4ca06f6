#pragma once

#include <QCoroTask>
#include <QStringList>

#include <functional>

class QWidget;

// The application's entry, called by the host once with its command-line arguments (without
// the program name; they are ignored). It hands the root view to setRootView as soon as it
// exists (the host puts it into its window and takes ownership), then starts the controller
// and the incoming-files inbox without awaiting them, and completes.
QCoro::Task<void> appMain(QStringList arguments, std::function<void(QWidget *root)> setRootView);
