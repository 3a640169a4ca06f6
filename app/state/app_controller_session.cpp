// Start, language, onboarding, the sample workspace, sign-in, session storage, sign-out and the
// account.

#include "app_controller.h"

#include "l10n/date_format.h"
#include "l10n/locale_codes.h"
#include "services/backend/api_failure.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"
#include "services/client_error_reporter.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "services/deadlines/reminder_service.h"
#include "services/drafts/platform_draft_store.h"
#include "services/preferences.h"
#include "platform/async/background_task.h"
#include "services/uploads/upload_queue.h"
#include "services/await_within.h"
#include "platform/secure_store/secure_store.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

Q_LOGGING_CATEGORY(sessionLog, "vorlind.session")

const QString localeKey = QStringLiteral("locale");
const QString onboardedKey = QStringLiteral("onboarded");
const QString signedOutKey = QStringLiteral("signed_out");
const QString sessionStoreKey = QStringLiteral("ovra-session");

constexpr auto deadlineFlushLimit = 3s;

// A preference read that fails counts as no value: the start goes on with the defaults.
std::optional<QVariant> readPreference(const Preferences &preferences, const QString &key)
{
    try {
        return preferences.value(key);
    } catch (const PreferencesError &) {
        return std::nullopt;
    }
}

bool writePreference(Preferences &preferences, const QString &key, const QVariant &value)
{
    try {
        return preferences.setValue(key, value);
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<void> AppController::initialize()
{
    const int startGeneration = m_sessionGeneration;
    if (m_disposed)
        co_return;
    QPointer<AppController> self(this);

    // Language: the saved choice, else the system's when supported, else English.
    const std::optional<QVariant> saved = readPreference(m_preferences, localeKey);
    QString code = canonicalLanguageCode(m_systemLanguage);
    if (saved && saved->typeId() == QMetaType::QString)
        code = saved->toString();
    m_locale = supportedLanguageCodes().contains(code) ? code : QStringLiteral("en");

    const std::optional<QVariant> onboardedValue = readPreference(m_preferences, onboardedKey);
    m_onboarded = onboardedValue && onboardedValue->toBool();
    m_onboardedStored = m_onboarded;

    startInBackground(ensureDateFormats(), backgroundReporter());
    m_observing = true;
    auto reminders = m_reminderService->start([self](QString documentId) {
        if (self)
            self->openReminderDocument(documentId);
    });
    startInBackground(std::move(reminders), backgroundReporter());

    std::optional<QString> restored;
    if (auto *passwordless = dynamic_cast<PasswordlessBackend *>(m_backend.get())) {
        try {
            restored = co_await passwordless->restoreSession();
        } catch (...) {
            restored.reset();
        }
    } else {
        const std::optional<QVariant> signedOut = readPreference(m_preferences, signedOutKey);
        if (!(signedOut && signedOut->toBool())) {
            const std::shared_ptr<platform::SecureStore> store = m_secureStore;
            try {
                restored = co_await store->read(sessionStoreKey);
            } catch (...) {
                restored.reset();
            }
        }
    }
    if (!self || m_disposed)
        co_return;

    m_busy = true;
    m_initialized = true;
    notify(Change::session | Change::locale);

    try {
        bool capabilitiesRead = false;
        try {
            const BackendCapabilities capabilities = co_await m_backend->capabilities();
            if (self && !m_disposed) {
                m_localExplanationProcessing = capabilities.localExplanationProcessing;
                m_pagePreviewsEnabled = capabilities.pagePreviewsEnabled;
                m_emailVerificationEnabled = capabilities.emailVerificationEnabled;
                m_deadlinesEnabled = capabilities.deadlinesEnabled;
                capabilitiesRead = true;
            }
        } catch (const ApiFailure &) {
        }
        if (!self)
            co_return;

        if (capabilitiesRead && restored && m_sessionGeneration == startGeneration && !m_isDemo) {
            std::optional<OvraUser> account;
            try {
                account = co_await m_backend->readAccount(*restored);
            } catch (const ApiFailure &) {
                // Signed out; the stored session itself stays as it is.
            }
            if (!self)
                co_return;
            if (account && !m_disposed && m_sessionGeneration == startGeneration && !m_isDemo) {
                m_backend->adoptSession(*restored);
                m_user = *account;
                m_onboarded = true;
                startInBackground(m_deadlines->load(), backgroundReporter());
                co_await reload();
                if (!self)
                    co_return;
            }
        }
    } catch (...) {
        if (self) {
            m_busy = false;
            notify(Change::session | Change::account);
        }
        throw;
    }
    m_busy = false;
    notify(Change::session | Change::account);
}

QCoro::Task<void> AppController::ensureDateFormats()
{
    if (!m_dateFormats.isValid())
        m_dateFormats = SharedOperation<void>::start(prepareDateFormats());
    return m_dateFormats.wait();
}

QCoro::Task<void> AppController::prepareDateFormats()
{
    // Loads the calendar data of every interface language once, before the first date is shown.
    prepareDateFormatsInBackground(languageCode());
    for (const QString &code : supportedLanguageCodes()) {
        const QLocale locale(code);
        (void)locale.dateFormat(QLocale::LongFormat);
        (void)locale.dateFormat(QLocale::ShortFormat);
        (void)locale.monthName(1);
    }
    co_return;
}

QCoro::Task<void> AppController::setLocale(QString code)
{
    if (!supportedLanguageCodes().contains(code))
        co_return;
    QPointer<AppController> self(this);
    const std::optional<SessionKey> key = activeSession();
    m_locale = code;
    writePreference(m_preferences, localeKey, code);
    notify(Change::locale);

    if (!key || !isCurrent(*key) || languageCode() != code)
        co_return;
    try {
        const OvraUser account = co_await m_backend->setLanguage(code, key->sessionId);
        if (self && isCurrent(*key) && account.id == key->userId && m_locale == code)
            m_user = account;
    } catch (const ApiFailure &) {
        // The language stays changed on this device.
    }
}

QCoro::Task<void> AppController::completeOnboarding()
{
    m_onboarded = true;
    m_onboardedStored = true;
    writePreference(m_preferences, onboardedKey, true);
    notify(Change::session);
    co_return;
}

void AppController::enterDemo()
{
    ++m_sessionGeneration;
    clearWorkspace();
    m_isDemo = true;
    m_documents = sampleDocuments();
    notify(Change::session | clearedParts());
}

QCoro::Task<void> AppController::leaveDemo()
{
    QPointer<AppController> self(this);
    ++m_sessionGeneration;
    clearWorkspace();
    m_isDemo = false;
    for (const OvraDocument &sample : sampleDocuments())
        m_reminderService->remove(sample.id);
    notify(Change::session | clearedParts());

    if (!m_user) {
        co_await initialize();
        if (!self)
            co_return;
        m_onboarded = true;
        notify(Change::session);
    } else {
        startInBackground(m_deadlines->load(), backgroundReporter());
        co_await reload();
    }
}

AppController::Changes AppController::clearedParts()
{
    return Change::account | Change::library | Change::counts | Change::uploads | Change::filedCards
        | Change::deadlines | Change::tab;
}

void AppController::clearWorkspace()
{
    // Polling, slot wait, retries, in-flight, sent and reading uploads, and the filed cards.
    m_queue->clearWorkspace();
    m_reminderDocumentId.reset();
    ++m_loadGeneration;
    ++m_accountGeneration;
    resetCounts();
    m_documents.clear();
    m_drafts.clear();
    m_query.clear();
    m_folder.reset();
    m_category.reset();
    m_nextCursor.reset();
    m_searchIncomplete = false;
    m_loadError.reset();
    m_accountError.reset();
    m_loading = false;
    m_tab = 0;
    m_deadlines->reset();
    m_queue->filedCards().clear();
}

// Sign-in.

namespace {

PasswordlessBackend &passwordlessOf(VorlindBackend &backend)
{
    auto *passwordless = dynamic_cast<PasswordlessBackend *>(&backend);
    // The screens offer code sign-in only with a backend that has it.
    if (!passwordless)
        throw ApiFailure::registrationUnavailable(0);
    return *passwordless;
}

} // namespace

QCoro::Task<void> AppController::requestSignInCode(QString email)
{
    PasswordlessBackend &passwordless = passwordlessOf(*m_backend);
    const QString language = languageCode();
    co_await passwordless.requestSignInCode(email, language);
}

QCoro::Task<void> AppController::signInWithCode(QString email, QString code)
{
    PasswordlessBackend &passwordless = passwordlessOf(*m_backend);
    const QString language = languageCode();
    std::function<QCoro::Task<SignInResult>()> operation = [&passwordless, code, email, language] {
        return passwordless.verifySignInCode(code, email, language);
    };
    co_await authenticateWith(std::move(operation));
}

QCoro::Task<void> AppController::authenticate(QString email, QString password, bool registerAccount)
{
    VorlindBackend *backend = m_backend.get();
    const QString language = languageCode();
    const std::optional<QString> terms = m_customerTermsVersion;
    std::function<QCoro::Task<SignInResult>()> operation;
    if (registerAccount)
        operation = [backend, email, language, password, terms] {
            return backend->registerAccount(email, language, password, terms);
        };
    else
        operation = [backend, email, password] { return backend->login(email, password); };
    co_await authenticateWith(std::move(operation));
}

QCoro::Task<QString> AppController::requestEmailCode(QString email, EmailCodePurpose purpose)
{
    const std::shared_ptr<VorlindBackend> backend = m_backend;
    const QString language = languageCode();
    QString challenge = co_await backend->requestEmailCode(email, language, purpose);
    co_return challenge;
}

QCoro::Task<void> AppController::registerVerifiedEmail(QString challenge, QString code,
                                                       QString email, QString password)
{
    VorlindBackend *backend = m_backend.get();
    const QString language = languageCode();
    const std::optional<QString> terms = m_customerTermsVersion;
    std::function<QCoro::Task<SignInResult>()> operation =
        [backend, challenge, code, email, language, password, terms] {
            return backend->registerVerified(challenge, code, email, language, password, terms);
        };
    co_await authenticateWith(std::move(operation));
}

QCoro::Task<void> AppController::resetPassword(QString challenge, QString code, QString email,
                                               QString password)
{
    const std::shared_ptr<VorlindBackend> backend = m_backend;
    co_await backend->resetPassword(challenge, code, email, password);
}

QCoro::Task<void> AppController::authenticateWith(
    std::function<QCoro::Task<SignInResult>()> operation)
{
    QPointer<AppController> self(this);
    const int generation = ++m_sessionGeneration;
    QCoro::Task<SignInResult> signingIn = operation();
    const SignInResult result = co_await std::move(signingIn);
    if (!self || m_disposed)
        co_return;
    if (m_sessionGeneration != generation) {
        // Someone else changed who is signed in meanwhile: this session must not live on.
        co_await revoke(result.sessionId);
        co_return;
    }

    clearWorkspace();
    m_lastDeletion.reset();
    m_backend->adoptSession(result.sessionId);
    m_user = result.user;
    m_isDemo = false;
    const SharedOperation<void> storing = persistSession(generation, result.sessionId);
    notify(Change::session | clearedParts());
    co_await storing.wait();
    if (!self || m_disposed || m_sessionGeneration != generation)
        co_return;

    if (!m_onboardedStored && writePreference(m_preferences, onboardedKey, true))
        m_onboardedStored = true;
    startInBackground(m_deadlines->load(), backgroundReporter());
    co_await reload();
}

// Session storage. The hosted service's client keeps its own session; the REST backend's
// identifier is kept here, one step after another in the order they were started.

SharedOperation<void> AppController::persistSession(int generation, std::optional<QString> sessionId)
{
    if (isCodeSignInBackend(*m_backend))
        return SharedOperation<void>::completed();
    m_persistChain = SharedOperation<void>::start(persistStep(m_persistChain, generation, sessionId));
    return m_persistChain;
}

QCoro::Task<void> AppController::persistStep(SharedOperation<void> previous, int generation,
                                             std::optional<QString> sessionId)
{
    QPointer<AppController> self(this);
    Preferences &preferences = m_preferences;
    const std::shared_ptr<platform::SecureStore> store = m_secureStore;
    try {
        co_await previous.wait();
    } catch (...) {
    }

    if (!sessionId) {
        // Signed out: the flag first, so an interrupted removal still starts signed out.
        writePreference(preferences, signedOutKey, true);
        try {
            co_await store->remove(sessionStoreKey);
        } catch (...) {
        }
        co_return;
    }

    const auto stillCurrent = [&] {
        return self && !self->m_disposed && self->m_sessionGeneration == generation;
    };
    if (!stillCurrent())
        co_return;
    if (!writePreference(preferences, signedOutKey, true))
        co_return;
    if (!stillCurrent())
        co_return;
    try {
        co_await store->write(sessionStoreKey, *sessionId);
    } catch (...) {
        co_return;
    }
    if (!stillCurrent())
        co_return;
    writePreference(preferences, signedOutKey, false);
}

// Sign-out.

QCoro::Task<void> AppController::signOut()
{
    if (!m_signOutRun.isValid() || m_signOutRun.isDone())
        m_signOutRun = SharedOperation<void>::start(runSignOut());
    return m_signOutRun.wait();
}

QCoro::Task<void> AppController::runSignOut()
{
    QPointer<AppController> self(this);
    if (m_deadlines->hasWaitingDeletes()) {
        // Deletions still in their undo window go out now; the sign-out does not wait for them
        // longer than a moment, and their failure does not keep the user signed in.
        const SharedOperation<void> flushing = SharedOperation<void>::start(m_deadlines->flushDeletes());
        try {
            const bool inTime = co_await awaitWithin(m_clock, flushing, deadlineFlushLimit);
            if (!inTime)
                qCWarning(sessionLog) << "sign-out: pending deadline deletions still running";
        } catch (...) {
            qCWarning(sessionLog) << "sign-out: pending deadline deletions failed:"
                                  << exceptionTypeName(std::current_exception());
        }
        if (!self)
            co_return;
    }

    const std::optional<QString> oldSession = m_backend->sessionId();
    const int generation = ++m_sessionGeneration;
    m_backend->adoptSession(std::nullopt);
    m_user.reset();
    m_isDemo = false;
    clearWorkspace();
    const SharedOperation<void> storing = persistSession(generation, std::nullopt);
    notify(Change::session | clearedParts());

    m_reminderService->removeAll();
    QCoro::Task<void> cleaning = cleanupDeadlines();
    std::optional<QCoro::Task<void>> revoking;
    if (oldSession)
        revoking.emplace(revoke(*oldSession));
    std::exception_ptr failure;
    try {
        co_await storing.wait();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(cleaning);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (revoking) {
        try {
            co_await std::move(*revoking);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AppController::revoke(QString sessionId)
{
    const std::shared_ptr<VorlindBackend> backend = m_backend;
    try {
        co_await backend->revokeSession(sessionId);
    } catch (const ApiFailure &) {
    }
}

QCoro::Task<void> AppController::cleanupDeadlines(std::optional<QString> documentId)
{
    if (!documentId) {
        QCoro::Task<void> clearing = m_deadlineReminders->clearAll();
        m_dismissedSuggestions->clearAll();
        co_await std::move(clearing);
        co_return;
    }
    QList<QString> ids;
    for (const Deadline &deadline : m_deadlines->allDeadlines())
        if (deadline.documentId == *documentId)
            ids << deadline.id;
    QCoro::Task<void> clearing = m_deadlineReminders->clearDocument(ids);
    m_dismissedSuggestions->clearDocument(*documentId);
    co_await std::move(clearing);
}

// Account.

QCoro::Task<bool> AppController::refreshAccount()
{
    const std::optional<SessionKey> key = activeSession();
    if (!key)
        co_return false;
    QPointer<AppController> self(this);
    try {
        const OvraUser account = co_await m_backend->readAccount(key->sessionId);
        if (!self || !isCurrent(*key) || account.id != key->userId)
            co_return false;
        m_user = account;
        notify(Change::account);
        co_return true;
    } catch (const ApiFailure &) {
        co_return false;
    }
}

QCoro::Task<void> AppController::requestDeletionCode()
{
    const SessionKey key = requireSession();
    PasswordlessBackend &passwordless = passwordlessOf(*m_backend);
    QPointer<AppController> self(this);
    co_await passwordless.requestReauthCode(key.sessionId);
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
}

QCoro::Task<void> AppController::deleteAccount(QString code)
{
    const SessionKey key = requireSession();
    QPointer<AppController> self(this);
    const DeletionResult result = co_await m_backend->deleteAccount(code, key.sessionId);
    if (!self)
        co_return;

    std::exception_ptr cleanupFailure;
    try {
        co_await m_draftStore->clear(key.userId);
        if (self)
            m_reminderService->removeAll();
    } catch (...) {
        cleanupFailure = std::current_exception();
    }
    if (self && isCurrent(key)) {
        m_lastDeletion = result.pending ? std::optional<DeletionResult>(result) : std::nullopt;
        co_await signOut();
    }
    if (cleanupFailure)
        std::rethrow_exception(cleanupFailure);
}
