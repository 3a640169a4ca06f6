#include "startup.h"

#include "build_settings.h"
#include "services/product_config.h"
#include "services/client_error_reporter.h"
#include "ui/build_config_error_app.h"

#include <QWidget>

StartupPlan::StartupPlan(QStringList problems, bool reportErrors, QString platform,
                         BuildSettings settings)
    : problemList(std::move(problems)), reportErrorsFlag(reportErrors), platformName(std::move(platform)),
      buildSettings(std::move(settings))
{
}

QString StartupPlan::compiledVersion()
{
    return QString::fromUtf8(build_settings::versionString);
}

StartupPlan StartupPlan::decide(const BuildSettings &settings, const QString &appVersion)
{
    QStringList problems = BackendConfig::storeModeProblems(true, settings);
    const bool reportErrors = problems.isEmpty()
        && ProductConfig::isCustomerTermsVersion(settings.customerTermsVersion)
        && ClientErrorReporter::versionOk(appVersion);
    return StartupPlan(std::move(problems), reportErrors, QStringLiteral("windows"), settings);
}

QCoro::Task<BuiltRoot> buildRoot(StartupPlan plan, IncomingInbox *inbox,
                                 std::unique_ptr<platform::SecureStore> sessionStore)
{
    Q_UNUSED(inbox);
    if (!plan.problems().isEmpty())
        co_return BuiltRoot{new BuildConfigErrorApp(plan.problems()), nullptr};

    const std::shared_ptr<VorlindBackend> backend =
        co_await BackendConfig::create(plan.settings(), std::move(sessionStore));
    Q_UNUSED(backend);
    // The application controller over the backend, the client error reporter (enabled by
    // plan.reportErrors(), platform plan.platform(), sending through the backend) and the root
    // view over the controller and the inbox come with the backend. Until then the window shows
    // an empty root.
    co_return BuiltRoot{new QWidget, nullptr};
}
