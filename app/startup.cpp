#include "startup.h"

#include "build_settings.h"
#include "services/product_config.h"
#include "services/client_error_reporter.h"
#include "app_controller.h"
#include "l10n/locale_codes.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "services/backend/vorlind_backend.h"
#include "services/capture/capture_service.h"
#include "services/intake/incoming_inbox.h"
#include "services/clock.h"
#include "services/preferences.h"
#include "services/private_folder.h"
#include "services/profile/profile_photo.h"
#include "ui/root/build_config_error_app.h"
#include "ui/platform/system_file_dialogs.h"
#include "ui/root/ovra_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QWidget>

namespace {

// Lives as long as the root view and ends after it: the controller first, then what it was
// built over, and the reporter gives the error hooks back.
class RootResources : public QObject
{
public:
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Preferences> preferences;
    std::shared_ptr<VorlindBackend> backend;
    std::unique_ptr<ClientErrorReporter> reporter;
    std::unique_ptr<AppController> controller;

    ~RootResources() override
    {
        reporter.reset();
        if (controller)
            controller->dispose();
        controller.reset();
    }
};

// The host's channel the inbox talks over, for a capture service that was given none: pastes and
// discards go to the same host, while the service offers neither paste nor photos.
class SharedChannel final : public IncomingChannel
{
public:
    explicit SharedChannel(IncomingChannel &channel) : channel(channel) {}
    QCoro::Task<IncomingFiles> takePending() override { return channel.takePending(); }
    void listen(std::function<void(IncomingFiles)> handler) override { channel.listen(std::move(handler)); }
    QCoro::Task<IncomingFiles> readClipboard(qint64 limit) override { return channel.readClipboard(limit); }
    QCoro::Task<void> discard(QStringList paths) override { return channel.discard(std::move(paths)); }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString path) override
    {
        return channel.convertToJpeg(std::move(path));
    }

private:
    IncomingChannel &channel;
};

} // namespace

StartupPlan::StartupPlan(QStringList problems, bool reportErrors, QString platform, BuildSettings settings)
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
    // The system it runs on ("windows", "linux", ...): the reporter sends only from those it names.
    return StartupPlan(std::move(problems), reportErrors, runningPlatformName(), settings);
}

QCoro::Task<BuiltRoot> buildRoot(StartupPlan plan, IncomingInbox *inbox,
                                 std::unique_ptr<platform::SecureStore> sessionStore)
{
    RootServices services;
    services.sessionStore = std::move(sessionStore);
    QCoro::Task<BuiltRoot> building = buildRoot(std::move(plan), inbox, std::move(services));
    co_return co_await std::move(building);
}

QCoro::Task<BuiltRoot> buildRoot(StartupPlan plan, IncomingInbox *inbox, RootServices services)
{
    if (!plan.problems().isEmpty())
        co_return BuiltRoot{new BuildConfigErrorApp(plan.problems()), nullptr};

    std::shared_ptr<VorlindBackend> backend =
        co_await BackendConfig::create(plan.settings(), std::move(services.sessionStore));

    auto *resources = new RootResources;
    resources->backend = backend;
    resources->clock = services.clock ? std::move(services.clock) : std::make_unique<SystemClock>();
    resources->preferences = services.preferences ? std::move(services.preferences)
                                                  : std::make_unique<SettingsPreferences>();
    AppControllerDeps deps;
    deps.backend = backend;
    deps.clock = resources->clock.get();
    deps.preferences = resources->preferences.get();
    deps.secureStore = services.secureStore
                           ? std::move(services.secureStore)
                           : std::shared_ptr<platform::SecureStore>(platform::makeSystemSecureStore());
    QString dataFolder = services.applicationDataDirectory;
    const bool ownFolder = dataFolder.isEmpty();
    if (ownFolder) {
        dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Earlier versions named no organisation, so their data lay where Qt puts it without one.
        const QString organization = QCoreApplication::organizationName();
        if (!organization.isEmpty()) {
            QCoreApplication::setOrganizationName(QString());
            const QString earlier = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QCoreApplication::setOrganizationName(organization);
            moveDataFolder(earlier, dataFolder);
        }
    }
    // Owner-only like the files in it; the organisation's folder above the program's is ours too.
    if (ownFolder && !QCoreApplication::organizationName().isEmpty())
        makePrivateFolder(QFileInfo(dataFolder).absolutePath(), true);
    makePrivateFolder(dataFolder, ownFolder);
    deps.applicationSupportDirectory = dataFolder;
    deps.systemLanguage = services.systemLanguage.isEmpty() ? QLocale::system().name()
                                                            : services.systemLanguage;
    // The terms version of the settings the plan was decided on, as the backend is built from
    // them: the compiled ones in the program, another plan's where a test starts one.
    deps.profilePhotoSource = std::make_shared<FileDialogPhotoSource>(&systemOpenFileDialog());
    deps.customerTermsVersion =
        ProductConfig::website(plan.settings())
            ? std::optional<QString>(ProductConfig::customerTermsVersion(plan.settings()))
            : std::nullopt;
    resources->controller = std::make_unique<AppController>(std::move(deps));
    AppController *controller = resources->controller.get();

    // The reporter sends through the backend; the locale is the controller's current language.
    std::weak_ptr<VorlindBackend> sender = backend;
    resources->reporter = std::make_unique<ClientErrorReporter>(
        plan.reportErrors(), [controller] { return canonicalLanguageCode(controller->locale()); },
        plan.platform(),
        [sender](ClientErrorReport report) -> QCoro::Task<void> {
            if (std::shared_ptr<VorlindBackend> backend = sender.lock())
                co_await backend->reportClientError(std::move(report));
        },
        StartupPlan::compiledVersion());
    resources->reporter->install();

    // The main screen's capture service has neither a channel nor a photo library: the add
    // button opens the file dialog at once, Ctrl+V pastes directly, and a HEIF image is refused
    // as one this device cannot convert. What it does ask of the host (the clipboard, discarding
    // a read copy) goes over the inbox's channel.
    CaptureServiceFactory captureFactory = [inbox] {
        CaptureService::Sources sources;
        sources.dialog = &systemOpenFileDialog();
        if (inbox)
            sources.defaultChannel = [inbox]() -> std::unique_ptr<IncomingChannel> {
                return std::make_unique<SharedChannel>(inbox->channel());
            };
        return std::make_unique<CaptureService>(std::move(sources));
    };
    auto *root = new OvraApp(*controller, inbox, std::move(captureFactory));
    // Last among the root's children, so it goes after every screen that uses the controller.
    resources->setParent(root);
    co_return BuiltRoot{root, controller};
}
