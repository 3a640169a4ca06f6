/*
 * Builds the parts of the application state around one backend, clock and preference store, passes
 * their changes on as signals and shuts them down in order. The parts take callbacks rather than
 * copied values, so that the language and the session are asked for when needed. Qt's application
 * and window states are translated into lifecycle states, which start the deadline and upload work
 * without waiting for it. The disposed flag ties this together: it is set before the parts are
 * stopped, and from then on lifecycle changes and the controller's own deadline and language
 * signals have no effect.
 */
#include "app_controller.h"

#include "profile_photo_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"
#include "services/product_config.h"
#include "services/backend/api_failure.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"
#include "services/client_error_reporter.h"
#include "services/clock.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_remember.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "services/deadlines/local_notification_scheduler.h"
#include "services/deadlines/notification_plan.h"
#include "services/deadlines/reminder_service.h"
#include "services/drafts/draft_upload_records.h"
#include "services/drafts/platform_draft_store.h"
#include "services/preferences.h"
#include "platform/async/background_task.h"
#include "services/uploads/upload_queue.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

// Decided by the interface the object implements at run time, not by a setting, so an in-memory
// backend counts as soon as it derives from PasswordlessBackend.
bool isCodeSignInBackend(const VorlindBackend &backend)
{
    return dynamic_cast<const PasswordlessBackend *>(&backend) != nullptr;
}

std::optional<QString> buildCustomerTermsVersion()
{
    if (!ProductConfig::website())
        return std::nullopt;
    return ProductConfig::customerTermsVersion();
}

const QStringList &AppController::supportedLanguageCodes()
{
    static const QStringList codes = {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("tr"),
                                      QStringLiteral("pl"), QStringLiteral("ar"), QStringLiteral("uk"),
                                      QStringLiteral("ru"), QStringLiteral("ro"), QStringLiteral("hu"),
                                      QStringLiteral("bg"), QStringLiteral("fa")};
    return codes;
}

// deps.clock and deps.preferences are dereferenced unchecked and kept as references: both must be
// set and outlive the controller. The body uses the members, since the moved fields of deps are
// already emptied.
AppController::AppController(AppControllerDeps deps, QObject *parent)
    : QObject(parent), activeBackend(std::move(deps.backend)), timeSource(*deps.clock),
      preferenceStore(*deps.preferences), secureStore(std::move(deps.secureStore)),
      systemLanguage(std::move(deps.systemLanguage)), termsVersion(std::move(deps.customerTermsVersion)),
      reportError(std::move(deps.reportError)), profilePhotoSource(std::move(deps.profilePhotoSource))
{
    sessionState = std::make_unique<AccountSession>(*this, activeBackend);
    documentLibrary = std::make_unique<DocumentLibrary>(*this, activeBackend);
    // The address of the injected clock, not of a member, so the draft store's callback does not
    // depend on the controller itself.
    Clock *clock = &timeSource;
    const QString supportDirectory = deps.applicationSupportDirectory;
    auto draftStorage =
        std::make_unique<PlatformDraftStore>([supportDirectory] { return supportDirectory; }, secureStore,
                                             [clock] { return Instant::fromDateTime(clock->now()); });
    // An upload cut off by a crash or a quit resumes after the restart instead of starting over.
    if (auto *resumable = dynamic_cast<ResumableUploadBackend *>(activeBackend.get()))
        resumable->keepUploadStatesIn(std::make_shared<DraftUploadRecords>(*draftStorage));
    // The move hands over ownership only: the store stays at the same address on the heap, so the
    // records made from it above still meet the same object.
    uploadState = std::make_unique<Uploads>(*this, std::move(draftStorage));

    reminderScheduler = std::make_unique<LocalNotificationScheduler>();
    reminderRunner = std::make_unique<ReminderService>(*reminderScheduler, timeSource, preferenceStore);
    deadlineScheduler = std::make_unique<LocalNotificationScheduler>();
    reminderAccess = std::make_unique<DeadlineReminders>(*deadlineScheduler,
                                                         NotificationPlan(preferenceStore), preferenceStore);
    dismissed = std::make_unique<DismissedSuggestions>(preferenceStore, *reminderRunner);

    DeadlineController::Environment environment;
    // Null unless the backend has both interfaces: one with DeadlineBackend but without
    // PasswordlessBackend gets none here. The pointer does not own; activeBackend keeps the object
    // alive.
    environment.backend =
        isCodeSignInBackend(*activeBackend) ? dynamic_cast<DeadlineBackend *>(activeBackend.get()) : nullptr;
    environment.reminders = reminderAccess.get();
    environment.localizations = [this]() -> const AppLocalizations * { return &texts(); };
    environment.isActive = [this] { return deadlinesActive(); };
    environment.sessionToken = [this]() -> std::optional<QString> {
        const std::optional<SessionKey> key = activeSession();
        return key ? std::optional<QString>(key->sessionId) : std::nullopt;
    };
    environment.ensureDateFormats = [this] { return ensureDateFormats(); };
    environment.clock = &timeSource;
    deadlineController = std::make_unique<DeadlineController>(std::move(environment));
    // Direct, so deadlinesChanged is emitted before the deadline controller's own emit returns,
    // which keeps the promise of synchronous signals.
    connect(
        deadlineController.get(), &DeadlineController::changed, this, [this] { announceDeadlines(); },
        Qt::DirectConnection);

    deadlineRememberer =
        std::make_unique<DeadlineRemember>(*deadlineController, *reminderAccess, *deadlineScheduler,
                                           *dismissed, *reminderRunner,
                                           [this]() -> const AppLocalizations & { return texts(); });
}

AppController::~AppController()
{
    // Draft work still under way must not write below a folder that may go with the controller.
    uploadState->draftStore().end();
    // Timers of the queue and the deadlines must not fire into a dead object.
    if (!disposed) {
        // Set before the parts are stopped: a change the deadline controller tells while stopping
        // then ends in announceDeadlines() instead of reaching the screens.
        disposed = true;
        deadlineController->dispose();
        uploadState->dispose();
    }
}

void AppController::announceDeadlines()
{
    if (!disposed)
        emit deadlinesChanged();
}

void AppController::announceLocale()
{
    if (!disposed)
        emit localeChanged();
}

// Call it only once every part is in its new state: the listeners of the first signal run at once
// and may already read the library or the uploads.
void AppController::announceCleared()
{
    sessionState->announce();
    documentLibrary->announce();
    documentLibrary->announceCounts();
    uploadState->announce();
    uploadState->announceFiledCard();
    announceDeadlines();
}

void AppController::reportBackground(std::exception_ptr error) const
{
    backgroundReporter()(std::move(error));
}

// Each language is loaded on first use and then kept. Switching from "de" to "pl" and back returns
// the first "de" object again, and references handed out earlier stay valid, because the map holds
// pointers and drops no entry here.
const AppLocalizations &AppController::texts()
{
    auto found = localizations.find(currentLocale);
    if (found == localizations.end())
        found = localizations.emplace(currentLocale, lookupAppLocalizations(currentLocale)).first;
    return *found->second;
}

QString AppController::languageCode() const
{
    return canonicalLanguageCode(currentLocale);
}

// Returns a copy, and the fallback captures nothing, so background work can report an error
// without reaching back into the controller.
std::function<void(std::exception_ptr)> AppController::backgroundReporter() const
{
    if (reportError)
        return reportError;
    return [](std::exception_ptr error) {
        ErrorHooks::uncaughtError(ErrorDetails{error, QString(), QString()});
    };
}

// Lifecycle.

void AppController::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (disposed)
        return;
    switch (state) {
    case AppLifecycleState::resumed:
        // Neither call is awaited, so the permission may still be unread when load() starts.
        // Errors of both go to the reporter, as no caller is left to receive them.
        startInBackground(deadlineController->refreshPermission(), backgroundReporter());
        startInBackground(deadlineController->load(), backgroundReporter());
        uploadState->kickQueue();
        break;
    case AppLifecycleState::paused:
        // Leaving the application commits the deadline deletions that could still be undone.
        startInBackground(deadlineController->flushDeletes(), backgroundReporter());
        break;
    case AppLifecycleState::detached:
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
        break;
    }
}

void AppController::dispose()
{
    if (disposed)
        return;
    // Set first, which makes a second call return early and silences the parts while they stop.
    disposed = true;
    observing = false;
    deadlineController->dispose();
    // Stops the polling and cancels the slot wait and the connection retries.
    uploadState->dispose();
    // Raises the generation, so that a step which noted the earlier one finds itself outdated
    // after its wait. Nothing is announced.
    sessionState->beginChange();
    if (photoController)
        photoController->dispose();
    // After the parts that work through the backend have been stopped.
    activeBackend->dispose();
}

ProfilePhotoController &AppController::profilePhoto()
{
    // Made on demand, so dispose() has to allow for a picture controller that never existed.
    if (!photoController) {
        photoController = std::make_unique<ProfilePhotoController>(*this);
        if (profilePhotoSource)
            photoController->setSource(profilePhotoSource);
    }
    return *photoController;
}

void followApplicationLifecycle(AppController &controller, QWindow *window)
{
    QPointer<AppController> target(&controller);
    // Without a GUI application, only the window is followed.
    if (qGuiApp) {
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &controller,
                         [target](Qt::ApplicationState state) {
                             if (!target)
                                 return;
                             switch (state) {
                             case Qt::ApplicationActive:
                                 target->didChangeAppLifecycleState(AppLifecycleState::resumed);
                                 break;
                             case Qt::ApplicationInactive:
                                 target->didChangeAppLifecycleState(AppLifecycleState::inactive);
                                 break;
                             case Qt::ApplicationHidden:
                             case Qt::ApplicationSuspended:
                                 target->didChangeAppLifecycleState(AppLifecycleState::paused);
                                 break;
                             }
                         });
    }
    if (!window)
        return;
    QObject::connect(window, &QWindow::visibilityChanged, &controller,
                     [target](QWindow::Visibility visibility) {
                         // Restoring the window reports nothing here; "resumed" comes from the
                         // application becoming active. One action can report "paused" twice,
                         // through the window and through the application state, and repeats are
                         // not filtered, so the work started on "paused" must bear them.
                         if (target && (visibility == QWindow::Minimized || visibility == QWindow::Hidden))
                             target->didChangeAppLifecycleState(AppLifecycleState::paused);
                     });
}
