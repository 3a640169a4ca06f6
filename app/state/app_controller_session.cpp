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
#include "platform/async/for_owner.h"
#include "services/uploads/upload_queue.h"
#include "services/await_within.h"
#include "platform/secure_store/secure_store.h"
#include "preference_access.h"
#include "state_logging.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Moves the app from one identity to the next: start, sample workspace, sign-in, sign-out and
// account deletion. Such a change takes a generation from beginChange, and work that resumes after
// a wait compares it with its own, so an overtaken sign-in is revoked instead of shown. Between
// the two, clearWorkspace empties the parts and announceCleared tells the screens once the new
// state is in place. Password, code and registration sign-ins all end in authenticateWith, which
// adopts the session, stores it and reloads. Storage steps form a chain, so a sign-out is written
// after the sign-in it follows.
const QString localeKey = QStringLiteral("locale");
const QString onboardedKey = onboardedPreferenceKey();
// While this flag is true, the next start does not read the stored session. It is set before the
// secure store is touched and cleared only after a write has succeeded.
const QString signedOutKey = QStringLiteral("signed_out");
const QString sessionStoreKey = QStringLiteral("ovra-session");

// Bounds only the wait in runSignOut. When it runs out, the sign-out goes on and logs a warning.
constexpr auto deadlineFlushLimit = 3s;

// The end of an earlier step, however it ended: its failure was its own.
QCoro::Task<void> endOf(SharedOperation<void> step)
{
    try {
        co_await step.wait();
    } catch (...) {
    }
}

} // namespace

QCoro::Task<void> AppController::initialize()
{
    // Taken before the first wait. If the user signs in or opens the samples while the start is
    // still waiting, the generation differs later and the restored session is left unused.
    const int startGeneration = sessionState->currentGeneration();
    if (disposed)
        co_return;
    // The reminder callback can be called after the controller has gone; the pointer is null then
    // and the callback does nothing.
    QPointer<AppController> self(this);

    // Language: the saved choice, else the system's when supported, else English.
    const std::optional<QVariant> saved = readPreference(preferenceStore, localeKey);
    QString code = canonicalLanguageCode(systemLanguage);
    if (saved && saved->typeId() == QMetaType::QString)
        code = saved->toString();
    // The check also covers the saved choice. A saved code that is no longer supported leads to
    // English, not back to the system's language.
    currentLocale = supportedLanguageCodes().contains(code) ? code : QStringLiteral("en");

    const std::optional<QVariant> onboardedValue = readPreference(preferenceStore, onboardedKey);
    sessionState->restoreOnboarding(onboardedValue && onboardedValue->toBool());

    startInBackground(ensureDateFormats(), backgroundReporter());
    observing = true;
    auto reminders = reminderRunner->start([self](QString documentId) {
        if (self)
            self->openReminderDocument(documentId);
    });
    startInBackground(std::move(reminders), backgroundReporter());

    std::optional<QString> restored;
    // A backend with code sign-in restores its own session. For the others the identifier comes
    // from the secure store, unless the signed-out flag is set.
    if (auto *passwordless = dynamic_cast<PasswordlessBackend *>(activeBackend.get())) {
        try {
            QCoro::Task<std::optional<QString>> restoring = forOwner(this, passwordless->restoreSession());
            restored = co_await std::move(restoring);
        } catch (const OwnerGone &) {
            // Has to pass the general catch below, which would otherwise let the start go on with
            // a controller that no longer exists.
            throw;
        } catch (...) {
            qCDebug(stateLog) << "the kept session could not be restored";
            // A failed restore counts as no session, so the app starts signed out instead of
            // failing.
            restored.reset();
        }
    } else {
        const std::optional<QVariant> signedOut = readPreference(preferenceStore, signedOutKey);
        if (!(signedOut && signedOut->toBool())) {
            const std::shared_ptr<platform::SecureStore> store = secureStore;
            try {
                QCoro::Task<std::optional<QString>> reading = forOwner(this, store->read(sessionStoreKey));
                restored = co_await std::move(reading);
            } catch (const OwnerGone &) {
                throw;
            } catch (...) {
                qCDebug(stateLog) << "the kept session could not be read";
                restored.reset();
            }
        }
    }
    if (disposed)
        co_return;

    // Set before the first announcement, so that the screens first see the app as initialized and
    // busy, not as signed out and idle.
    sessionState->setBusy(true);
    sessionState->setInitialized();
    announceLocale();
    sessionState->announce();

    try {
        // Stays false when the server reports a failure. The kept session is then not tried in
        // this start, but it remains stored for the next one.
        bool capabilitiesRead = false;
        try {
            QCoro::Task<BackendCapabilities> asking = forOwner(this, activeBackend->capabilities());
            const BackendCapabilities capabilities = co_await std::move(asking);
            if (!disposed) {
                sessionState->setCapabilities(capabilities);
                capabilitiesRead = true;
            }
        } catch (const ApiFailure &failure) {
            qCDebug(stateLog) << "the server's capabilities were not read:" << failure.code();
        }

        if (capabilitiesRead && restored && sessionState->currentGeneration() == startGeneration
            && !sessionState->isDemo()) {
            std::optional<OvraUser> account;
            try {
                QCoro::Task<OvraUser> readingAccount = forOwner(this, activeBackend->readAccount(*restored));
                account = co_await std::move(readingAccount);
            } catch (const ApiFailure &) {
                // Signed out; the stored session itself stays as it is.
            }
            // Both conditions are checked a second time, because a sign-in or the sample workspace
            // can have come in while the account was being read.
            if (account && !disposed && sessionState->currentGeneration() == startGeneration
                && !sessionState->isDemo()) {
                // The identifier becomes the live session only now, after the server has returned
                // an account for it.
                activeBackend->adoptSession(*restored);
                sessionState->restore(*account);
                startInBackground(deadlineController->load(), backgroundReporter());
                // Awaited before busy is cleared, so the app stays busy until the first page and
                // the account have been dealt with.
                QCoro::Task<void> reloading = forOwner(this, reload());
                co_await std::move(reloading);
            }
        }
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        // Without this the screens would stay busy after an unexpected error; the error itself
        // still goes to the caller.
        sessionState->setBusy(false);
        sessionState->announce();
        throw;
    }
    sessionState->setBusy(false);
    sessionState->announce();
}

// The first call starts the preparation, and later calls wait for that same run instead of
// starting another.
QCoro::Task<void> AppController::ensureDateFormats()
{
    if (!dateFormats.isValid())
        dateFormats = SharedOperation<void>::start(prepareDateFormats());
    return dateFormats.wait();
}

QCoro::Task<void> AppController::prepareDateFormats()
{
    // Loads the calendar data of every interface language once, before the first date is shown.
    prepareDateFormatsInBackground(languageCode());
    // There is no wait in this loop, so it runs to its end inside the call that starts it. The
    // values are thrown away; asking for them is what loads the data.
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
    // Read before the announcement, because the code that reacts to it can change the session or
    // the language again. The check further down compares against this state.
    const std::optional<SessionKey> key = activeSession();
    currentLocale = code;
    writePreference(preferenceStore, localeKey, code);
    announceLocale();

    if (!key || !isCurrent(*key) || languageCode() != code)
        co_return;
    try {
        auto owned = forOwner(this, activeBackend->setLanguage(code, key->sessionId));
        const OvraUser account = co_await std::move(owned);
        // If the user picks "de" and then "fr", the late answer for "de" finds "fr" as the current
        // language and is dropped, so it cannot put an older account over the newer one.
        if (isCurrent(*key) && account.id == key->userId && currentLocale == code) {
            sessionState->setAccount(account);
            sessionState->announce();
        }
    } catch (const ApiFailure &) {
        // The language stays changed on this device.
    }
}

void AppController::enterDemo()
{
    // The new generation overtakes a start or sign-in that is still waiting for the server.
    sessionState->beginChange();
    // The list goes from the last session's rows to the samples in one step.
    clearWorkspace(sampleDocuments());
    sessionState->setDemo(true);
    announceCleared();
}

QCoro::Task<void> AppController::leaveDemo()
{
    sessionState->beginChange();
    clearWorkspace();
    sessionState->setDemo(false);
    // The sample documents can have set reminders on this device, which would otherwise outlast
    // the workspace.
    for (const OvraDocument &sample : sampleDocuments())
        reminderRunner->remove(sample.id);
    announceCleared();

    // Without a user the start runs again, because initialize does not restore a kept session
    // while the samples are open.
    if (!sessionState->user()) {
        auto owned = forOwner(this, initialize());
        co_await std::move(owned);
        // Has to follow initialize, which sets the onboarding state from the saved preference.
        sessionState->setOnboarded();
        sessionState->announce();
    } else {
        startInBackground(deadlineController->load(), backgroundReporter());
        co_await reload();
    }
}

// Empties the parts but leaves the announcing to the caller, which first sets the new session
// state and then calls announceCleared. The row model is the exception: it signals its reset at
// once. The rows passed in become the new list; without them it is empty.
void AppController::clearWorkspace(QList<OvraDocument> startRows)
{
    uploadState->clear();
    reminderDocumentId.reset();
    sessionState->forgetAccountRead();
    documentLibrary->clear(std::move(startRows));
    deadlineController->reset();
}

// Sign-in.

namespace {

// The reference returned points into the backend passed in and owns nothing, so it is valid only
// as long as that backend lives.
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
    PasswordlessBackend &passwordless = passwordlessOf(*activeBackend);
    const QString language = languageCode();
    co_await passwordless.requestSignInCode(email, language);
}

QCoro::Task<void> AppController::signInWithCode(QString email, QString code)
{
    PasswordlessBackend &passwordless = passwordlessOf(*activeBackend);
    const QString language = languageCode();
    // Wrapped as a function so that authenticateWith can begin its generation before the request
    // goes out. The strings are held by value, because the call happens after this line.
    std::function<QCoro::Task<SignInResult>()> operation = [&passwordless, code, email, language] {
        return passwordless.verifySignInCode(code, email, language);
    };
    co_await authenticateWith(std::move(operation));
}

QCoro::Task<void> AppController::authenticate(QString email, QString password, bool registerAccount)
{
    VorlindBackend *backend = activeBackend.get();
    const QString language = languageCode();
    // The terms version goes along with a registration only; a login does not send it.
    const std::optional<QString> terms = termsVersion;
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
    // Nothing of the controller is used after the wait, so holding the backend is enough and no
    // owner check is needed.
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    const QString language = languageCode();
    QString challenge = co_await backend->requestEmailCode(email, language, purpose);
    co_return challenge;
}

QCoro::Task<void> AppController::registerVerifiedEmail(QString challenge, QString code, QString email,
                                                       QString password)
{
    VorlindBackend *backend = activeBackend.get();
    const QString language = languageCode();
    const std::optional<QString> terms = termsVersion;
    std::function<QCoro::Task<SignInResult>()> operation = [backend, challenge, code, email, language,
                                                            password, terms] {
        return backend->registerVerified(challenge, code, email, language, password, terms);
    };
    co_await authenticateWith(std::move(operation));
}

// Leaves the session state alone: no generation begins and no session is adopted, so the user
// still has to sign in afterwards.
QCoro::Task<void> AppController::resetPassword(QString challenge, QString code, QString email,
                                               QString password)
{
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    co_await backend->resetPassword(challenge, code, email, password);
}

// The common path of the sign-ins. Nothing is cleared before the server has accepted, so a
// rejected password leaves the current workspace as it was.
QCoro::Task<void> AppController::authenticateWith(std::function<QCoro::Task<SignInResult>()> operation)
{
    const int generation = sessionState->beginChange();
    QCoro::Task<SignInResult> signingIn = forOwner(this, operation());
    const SignInResult result = co_await std::move(signingIn);
    if (disposed)
        co_return;
    // If this sign-in began generation 5 and a sign-out began 6 while the server was answering, 5
    // is no longer current and the new session is revoked.
    if (sessionState->currentGeneration() != generation) {
        // Someone else changed who is signed in meanwhile: this session must not live on.
        co_await revoke(result.sessionId);
        co_return;
    }

    clearWorkspace();
    activeBackend->adoptSession(result.sessionId);
    sessionState->signIn(result.user);
    // Queued before the announcement. Should a screen react to it by signing out, that storage
    // step joins the chain behind this one and has the last word.
    const SharedOperation<void> storing = persistSession(generation, result.sessionId);
    announceCleared();
    QCoro::Task<void> stored = forOwner(this, storing.wait());
    co_await std::move(stored);
    // A newer change has taken over during the storing, and it looks after the workspace itself.
    if (disposed || sessionState->currentGeneration() != generation)
        co_return;

    sessionState->keepOnboarding();
    startInBackground(deadlineController->load(), backgroundReporter());
    co_await reload();
}

// Session storage. The hosted service's client keeps its own session; the REST backend's
// identifier is kept here, one step after another in the order they were started.

SharedOperation<void> AppController::persistSession(int generation, std::optional<QString> sessionId)
{
    if (isCodeSignInBackend(*activeBackend))
        return SharedOperation<void>::completed();
    // The new step receives the old end of the chain and then becomes the end itself, so steps run
    // one at a time even when sign-ins and sign-outs follow each other quickly.
    persistChain = SharedOperation<void>::start(persistStep(persistChain, generation, sessionId));
    return persistChain;
}

QCoro::Task<void> AppController::persistStep(SharedOperation<void> previous, int generation,
                                             std::optional<QString> sessionId)
{
    // Taken into locals, because the signed-out branch may go on after the controller has gone and
    // must not reach for its members then.
    Preferences &preferences = preferenceStore;
    const std::shared_ptr<platform::SecureStore> store = secureStore;
    if (!sessionId) {
        // Signed out: the step ends also when the controller went during it, so that the next
        // start is signed out. The flag first, so an interrupted removal still starts signed out.
        co_await endOf(previous);
        writePreference(preferences, signedOutKey, true);
        try {
            co_await store->remove(sessionStoreKey);
        } catch (...) {
            // Not passed on: the flag written before already makes the next start a signed-out
            // one.
            qCDebug(stateLog) << "the kept session was not removed";
        }
        co_return;
    }

    QCoro::Task<void> waiting = forOwner(this, endOf(previous));
    co_await std::move(waiting);
    // Asked after each wait, so a step overtaken by a newer change stops without touching the
    // storage further.
    const auto stillCurrent = [&] { return !disposed && sessionState->currentGeneration() == generation; };
    if (!stillCurrent())
        co_return;
    // The flag goes up before the write, so an interruption in between leads to a signed-out start
    // and not to a half-stored session. If the flag cannot be written, the session is not kept.
    if (!writePreference(preferences, signedOutKey, true))
        co_return;
    if (!stillCurrent())
        co_return;
    try {
        QCoro::Task<void> writing = forOwner(this, store->write(sessionStoreKey, *sessionId));
        co_await std::move(writing);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        qCDebug(stateLog) << "the session could not be kept";
        co_return;
    }
    // When a newer change came during the write, the flag stays true, so the identifier just
    // written is not used at the next start.
    if (!stillCurrent())
        co_return;
    writePreference(preferences, signedOutKey, false);
}

// Sign-out.

QCoro::Task<void> AppController::signOut()
{
    // Calls during a running sign-out join it. Only after it has ended does a new call start
    // another.
    if (!signOutRun.isValid() || signOutRun.isDone())
        signOutRun = SharedOperation<void>::start(runSignOut());
    return signOutRun.wait();
}

// Signs out on the device first and without a wait in between, then sees the storage, the deadline
// cleanup and the revocation through. A failure in one does not stop the others; the first one is
// thrown at the end.
QCoro::Task<void> AppController::runSignOut()
{
    // Has to happen while the session is still adopted, as the deletions still belong to it.
    if (deadlineController->hasWaitingDeletes()) {
        // Deletions still in their undo window go out now; the sign-out does not wait for them
        // longer than a moment, and their failure does not keep the user signed in.
        const SharedOperation<void> flushing =
            SharedOperation<void>::start(deadlineController->flushDeletes());
        try {
            QCoro::Task<bool> flushingInTime =
                forOwner(this, awaitWithin(timeSource, flushing, deadlineFlushLimit));
            const bool inTime = co_await std::move(flushingInTime);
            if (!inTime)
                qCWarning(stateLog) << "sign-out: pending deadline deletions still running";
        } catch (const OwnerGone &) {
            throw;
        } catch (...) {
            qCWarning(stateLog) << "sign-out: pending deadline deletions failed:"
                                << exceptionTypeName(std::current_exception());
        }
    }

    // Read before the backend lets go of the session, since the revocation further down needs the
    // identifier.
    const std::optional<QString> oldSession = activeBackend->sessionId();
    const int generation = sessionState->beginChange();
    activeBackend->adoptSession(std::nullopt);
    sessionState->signOut();
    clearWorkspace();
    const SharedOperation<void> storing = persistSession(generation, std::nullopt);
    announceCleared();

    reminderRunner->removeAll();
    // This cleanup and the revocation are started before the first wait, so they run alongside the
    // storing and a slow step does not hold back the start of the others.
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

// A server that refuses or cannot be reached does not stop the caller, since the device has
// already dropped the session. Errors other than ApiFailure still pass through.
QCoro::Task<void> AppController::revoke(QString sessionId)
{
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    try {
        co_await backend->revokeSession(sessionId);
    } catch (const ApiFailure &failure) {
        qCDebug(stateLog) << "the session was not revoked at the server:" << failure.code();
    }
}

QCoro::Task<void> AppController::cleanupDeadlines(std::optional<QString> documentId)
{
    if (!documentId) {
        QCoro::Task<void> clearing = reminderAccess->clearAll();
        // Done before the wait, so that no member is needed once the task resumes. The branch for
        // a single document keeps the same order.
        dismissed->clearAll();
        co_await std::move(clearing);
        co_return;
    }
    // The reminders are cleared by deadline id, so the ids are gathered first. If d1 and d2 belong
    // to the document and d3 to another, only d1 and d2 go on.
    QList<QString> ids;
    for (const Deadline &deadline : deadlineController->allDeadlines())
        if (deadline.documentId == *documentId)
            ids << deadline.id;
    QCoro::Task<void> clearing = reminderAccess->clearDocument(ids);
    dismissed->clearDocument(*documentId);
    co_await std::move(clearing);
}

// Account.

QCoro::Task<void> AppController::requestDeletionCode()
{
    const SessionKey key = requireSession();
    PasswordlessBackend &passwordless = passwordlessOf(*activeBackend);
    auto owned = forOwner(this, passwordless.requestReauthCode(key.sessionId));
    co_await std::move(owned);
    requireCurrent(key);
}

// Once the server has accepted the deletion, the local steps must not keep the user signed in: a
// failure in clearing the drafts is held back until the sign-out is done.
QCoro::Task<void> AppController::deleteAccount(QString code)
{
    const SessionKey key = requireSession();
    QCoro::Task<DeletionResult> deleting = forOwner(this, activeBackend->deleteAccount(code, key.sessionId));
    const DeletionResult result = co_await std::move(deleting);

    std::exception_ptr cleanupFailure;
    try {
        QCoro::Task<void> clearing = forOwner(this, uploadState->draftStore().clear(key.userId));
        co_await std::move(clearing);
        reminderRunner->removeAll();
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        cleanupFailure = std::current_exception();
    }
    // If another session is current by now, it stays signed in; only the session that asked for
    // the deletion is ended.
    if (isCurrent(key)) {
        // Only a deletion that is still pending is remembered. One that is complete clears the
        // entry.
        sessionState->setLastDeletion(result.pending ? std::optional<DeletionResult>(result) : std::nullopt);
        co_await signOut();
    }
    if (cleanupFailure)
        std::rethrow_exception(cleanupFailure);
}
