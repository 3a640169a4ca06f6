#pragma once

#include "services/backend/backend_config.h"
#include "services/clock.h"
#include "services/preferences.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

class AppController;
class IncomingInbox;
class QWidget;

// What start-up found out about the build before anything is built.
class StartupPlan
{
public:
    // Names of the bad build settings, in the order of BackendConfig::storeModeProblems.
    const QStringList &problems() const { return problemList; }
    // Whether uncaught errors may be reported to the server.
    bool reportErrors() const { return reportErrorsFlag; }
    QString platform() const { return platformName; }
    // The settings the plan was decided on; the backend is built from them.
    const BuildSettings &settings() const { return buildSettings; }

    static StartupPlan decide(const BuildSettings &settings = BuildSettings::compiled(),
                              const QString &appVersion = compiledVersion());
    static QString compiledVersion();

private:
    StartupPlan(QStringList problems, bool reportErrors, QString platform, BuildSettings settings);
    QStringList problemList;
    bool reportErrorsFlag = false;
    QString platformName;
    BuildSettings buildSettings;
};

// What the root is built over; each one left empty takes the system's: the system clock, the
// application's settings store, the system secure store, the application-data folder, the
// system language. Tests fill them so that nothing touches the machine.
struct RootServices
{
    std::unique_ptr<platform::SecureStore> sessionStore; // the backend client's session
    std::shared_ptr<platform::SecureStore> secureStore; // the controller's keys and drafts
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<Clock> clock;
    QString applicationDataDirectory;
    QString systemLanguage;
};

struct BuiltRoot
{
    QWidget *app = nullptr; // the root view; the caller takes ownership
    AppController *controller = nullptr; // none when the build check failed
};

// Assembles the root view: the configuration error screen when the plan lists problems;
// otherwise the backend, the application controller, the error reporter and the root view.
// sessionStore: where the backend client keeps its session; none takes the system's secure store.
// The root view owns the controller and what it was built over (they live as long as it does).
QCoro::Task<BuiltRoot> buildRoot(StartupPlan plan, IncomingInbox *inbox,
                                 std::unique_ptr<platform::SecureStore> sessionStore = {});
QCoro::Task<BuiltRoot> buildRoot(StartupPlan plan, IncomingInbox *inbox, RootServices services);
