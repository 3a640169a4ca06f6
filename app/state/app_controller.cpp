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

// What the upload queue needs of its owner.
class AppController::QueueHost final : public UploadQueueHost
{
public:
    explicit QueueHost(AppController &owner) : owner(owner) {}

    std::optional<SessionKey> activeSession() const override { return owner.activeSession(); }
    bool isDisposed() const override { return owner.m_disposed; }
    VorlindBackend &uploadBackend() override { return *owner.m_backend; }
    PlatformDraftStore &uploadDraftStore() override { return *owner.m_draftStore; }
    Clock &uploadClock() override { return owner.m_clock; }
    const QList<OvraDocument> &listedDocuments() const override { return owner.m_documents; }
    void dropListedDocument(const QString &documentId) override
    {
        owner.m_documents.removeIf(
            [&documentId](const OvraDocument &document) { return document.id == documentId; });
    }
    void setWaitingDrafts(QList<LocalDraft> drafts) override { owner.m_drafts = std::move(drafts); }
    const QList<LocalDraft> &waitingDrafts() const override { return owner.m_drafts; }
    void notifyChanged() override
    {
        owner.notify(Change::uploads | Change::filedCards | Change::library);
    }
    bool deadlinesActive() const override { return owner.deadlinesActive(); }
    void reportBackgroundError(std::exception_ptr error) override
    {
        owner.reportBackground(std::move(error));
    }

private:
    AppController &owner;
};

const QStringList &AppController::supportedLanguageCodes()
{
    static const QStringList codes = {
        QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("tr"), QStringLiteral("pl"),
        QStringLiteral("ar"), QStringLiteral("uk"), QStringLiteral("ru"), QStringLiteral("ro"),
        QStringLiteral("hu"), QStringLiteral("bg"), QStringLiteral("fa")};
    return codes;
}

AppController::AppController(AppControllerDeps deps, QObject *parent)
    : QObject(parent),
      m_backend(std::move(deps.backend)),
      m_clock(*deps.clock),
      m_preferences(*deps.preferences),
      m_secureStore(std::move(deps.secureStore)),
      m_systemLanguage(std::move(deps.systemLanguage)),
      m_customerTermsVersion(std::move(deps.customerTermsVersion)),
      m_reportError(std::move(deps.reportError)),
      m_profilePhotoSource(std::move(deps.profilePhotoSource))
{
    Clock *clock = &m_clock;
    const QString supportDirectory = deps.applicationSupportDirectory;
    m_draftStore = std::make_unique<PlatformDraftStore>(
        [supportDirectory] { return supportDirectory; }, m_secureStore,
        [clock] { return Instant::fromDateTime(clock->now()); });
    // An upload cut off by a crash or a quit resumes after the restart instead of starting over.
    if (auto *resumable = dynamic_cast<ResumableUploadBackend *>(m_backend.get()))
        resumable->keepUploadStatesIn(std::make_shared<DraftUploadRecords>(*m_draftStore));

    m_reminderScheduler = std::make_unique<LocalNotificationScheduler>();
    m_reminderService =
        std::make_unique<ReminderService>(*m_reminderScheduler, m_clock, m_preferences);
    m_deadlineScheduler = std::make_unique<LocalNotificationScheduler>();
    m_deadlineReminders = std::make_unique<DeadlineReminders>(
        *m_deadlineScheduler, NotificationPlan(m_preferences), m_preferences);
    m_dismissedSuggestions =
        std::make_unique<DismissedSuggestions>(m_preferences, *m_reminderService);

    DeadlineController::Environment environment;
    environment.backend = isCodeSignInBackend(*m_backend)
        ? dynamic_cast<DeadlineBackend *>(m_backend.get())
        : nullptr;
    environment.reminders = m_deadlineReminders.get();
    environment.localizations = [this]() -> const AppLocalizations * { return &texts(); };
    environment.isActive = [this] { return deadlinesActive(); };
    environment.sessionToken = [this]() -> std::optional<QString> {
        const std::optional<SessionKey> key = activeSession();
        return key ? std::optional<QString>(key->sessionId) : std::nullopt;
    };
    environment.ensureDateFormats = [this] { return ensureDateFormats(); };
    environment.clock = &m_clock;
    m_deadlines = std::make_unique<DeadlineController>(std::move(environment));
    connect(m_deadlines.get(), &DeadlineController::changed, this,
            [this] { notify(Change::deadlines); },
            Qt::DirectConnection);

    m_deadlineRemember = std::make_unique<DeadlineRemember>(
        *m_deadlines, *m_deadlineReminders, *m_deadlineScheduler, *m_dismissedSuggestions,
        *m_reminderService, [this]() -> const AppLocalizations & { return texts(); });

    m_queueHost = std::make_unique<QueueHost>(*this);
    m_queue = std::make_unique<UploadQueue>(*m_queueHost);
    // The queue waits for the work it gets back, so these run directly.
    connect(m_queue.get(), &UploadQueue::libraryReloadRequested, this,
            [this](UploadQueue::OwnerWork *work) { work->task = reload(false); },
            Qt::DirectConnection);
    connect(m_queue.get(), &UploadQueue::firstPageRequested, this,
            [this](SessionKey key, UploadQueue::OwnerWork *work) {
                work->task = loadDocuments(std::move(key), false);
            },
            Qt::DirectConnection);
    connect(m_queue.get(), &UploadQueue::countRefreshRequested, this,
            [this](SessionKey key) { startCountRefresh(std::move(key)); }, Qt::DirectConnection);
}

AppController::~AppController()
{
    // Timers of the queue and the deadlines must not fire into a dead object.
    if (!m_disposed) {
        m_disposed = true;
        m_deadlines->dispose();
        m_queue->dispose();
    }
}

void AppController::notify(Changes what)
{
    if (m_disposed)
        return;
    emit changed();
    emit changedParts(what);
}

void AppController::reportBackground(std::exception_ptr error) const
{
    backgroundReporter()(std::move(error));
}

const AppLocalizations &AppController::texts()
{
    auto found = m_texts.find(m_locale);
    if (found == m_texts.end())
        found = m_texts.emplace(m_locale, lookupAppLocalizations(m_locale)).first;
    return *found->second;
}

QString AppController::languageCode() const
{
    return canonicalLanguageCode(m_locale);
}

std::optional<QString> AppController::sessionId() const
{
    return m_backend->sessionId();
}

std::optional<SessionKey> AppController::activeSession() const
{
    if (m_disposed || m_isDemo || !m_user)
        return std::nullopt;
    const std::optional<QString> backendSession = m_backend->sessionId();
    if (!backendSession)
        return std::nullopt;
    return SessionKey{m_sessionGeneration, m_user->id, *backendSession};
}

SessionKey AppController::requireSession() const
{
    const std::optional<SessionKey> key = activeSession();
    if (!key)
        throw ApiFailure(api_codes::unauthorized, 0);
    return *key;
}

void AppController::requireCurrent(const SessionKey &key) const
{
    if (!isCurrent(key))
        throw ApiFailure(api_codes::unauthorized, 0);
}

std::function<void(std::exception_ptr)> AppController::backgroundReporter() const
{
    if (m_reportError)
        return m_reportError;
    return [](std::exception_ptr error) {
        ErrorHooks::uncaughtError(ErrorDetails{error, QString(), QString()});
    };
}

// Uploads.

QCoro::Task<std::optional<OvraDocument>> AppController::import(CapturedFile file)
{
    return m_queue->import(std::move(file));
}

QCoro::Task<void> AppController::uploadDraft(LocalDraft draft)
{
    return m_queue->uploadDraft(std::move(draft));
}

QCoro::Task<void> AppController::removeDraft(LocalDraft draft)
{
    return m_queue->removeDraft(std::move(draft));
}

void AppController::kickQueue()
{
    m_queue->kickQueue();
}

void AppController::dismissFiledCard()
{
    m_queue->dismissFiledCard();
}

FiledCardTracker &AppController::filedCards()
{
    return m_queue->filedCards();
}

const FiledCardTracker &AppController::filedCards() const
{
    return m_queue->filedCards();
}

std::optional<FiledCard> AppController::filedCard() const
{
    return m_queue->filedCard();
}

// Lifecycle.

void AppController::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (m_disposed)
        return;
    switch (state) {
    case AppLifecycleState::resumed:
        startInBackground(m_deadlines->refreshPermission(), backgroundReporter());
        startInBackground(m_deadlines->load(), backgroundReporter());
        kickQueue();
        break;
    case AppLifecycleState::paused:
        startInBackground(m_deadlines->flushDeletes(), backgroundReporter());
        break;
    case AppLifecycleState::detached:
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
        break;
    }
}

void AppController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_observing = false;
    m_deadlines->dispose();
    // Stops the polling and cancels the slot wait and the connection retries.
    m_queue->dispose();
    ++m_sessionGeneration;
    if (m_profilePhoto)
        m_profilePhoto->dispose();
    m_backend->dispose();
}

ProfilePhotoController &AppController::profilePhoto()
{
    if (!m_profilePhoto) {
        m_profilePhoto = std::make_unique<ProfilePhotoController>(*this);
        if (m_profilePhotoSource)
            m_profilePhoto->setSource(m_profilePhotoSource);
    }
    return *m_profilePhoto;
}

void followApplicationLifecycle(AppController &controller, QWindow *window)
{
    QPointer<AppController> target(&controller);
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
                         if (target
                             && (visibility == QWindow::Minimized || visibility == QWindow::Hidden))
                             target->didChangeAppLifecycleState(AppLifecycleState::paused);
                     });
}
