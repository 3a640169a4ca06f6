/*
 * Keeps the signed-in user, the demo, onboarding and deletion state, and passes account calls on
 * to the backend. The plain setters only change fields; listeners hear of it when announce()
 * compares those fields with what was last told. Calls that wait for the server take a SessionKey
 * first and can check it afterwards, so an answer for an ended session can be dropped. Consent and
 * export calls depend on optional interfaces that the backend may or may not implement.
 */
#include "account_session.h"

#include "app_controller.h"
#include "platform/async/for_owner.h"
#include "preference_access.h"
#include "services/backend/api_failure.h"
#include "services/backend/optional_backends.h"
#include "services/backend/supabase_backend.h"
#include "services/backend/vorlind_backend.h"

#include <QPointer>

AccountSession::AccountSession(AppController &owner, std::shared_ptr<VorlindBackend> backend)
    : owner(owner), backend(std::move(backend))
{
    // The parameter hides the member and has already been moved from, so the member is read
    // through this.
    VorlindBackend *offering = this->backend.get();
    hasCodeSignIn = dynamic_cast<PasswordlessBackend *>(offering) != nullptr;
    hasConsentRecords = dynamic_cast<ConsentBackend *>(offering) != nullptr;
    hasPartedExport = dynamic_cast<PartedExportBackend *>(offering) != nullptr;
}

AccountSession::~AccountSession() = default;

namespace {

// Whether now differs from what was told; told becomes now.
template<typename T>
bool retell(T &told, const T &now)
{
    // Values are compared, not events: a field changed and changed back between two calls gives no
    // signal.
    if (told == now)
        return false;
    told = now;
    return true;
}

} // namespace

void AccountSession::announce()
{
    if (owner.isDisposed())
        return;
    // Everything is compared before the first signal: a listener that starts another change
    // meanwhile is told of that one by its own announce().
    const bool initializedNow = retell(told.initialized, isInitialized);
    // retell() must run for both fields, so initializedNow is computed beforehand and stands on
    // the right of the ||. With a retell() there, a change of busy would skip it and startChanged
    // would come again at the next announce(). The user and the account error below follow the
    // same pattern.
    const bool start = retell(told.busy, isBusy) || initializedNow;
    const bool onboarding = retell(told.onboarded, isOnboarded);
    const bool demo = retell(told.demo, demoMode);
    const bool session = retell(told.session, activeSession());
    const bool features = retell(told.capabilities, capabilities);
    const bool deletion = retell(told.deletion, deletionResult);
    const bool userNow = retell(told.user, currentUser);
    const bool account = retell(told.accountError, lastAccountError) || userNow;
    if (start)
        emit startChanged();
    if (onboarding)
        emit onboardedChanged();
    if (demo)
        emit demoChanged();
    if (session)
        emit sessionChanged();
    if (features)
        emit capabilitiesChanged();
    if (deletion)
        emit deletionChanged();
    if (account)
        emit accountChanged();
}

std::optional<QString> AccountSession::sessionId() const
{
    return backend->sessionId();
}

std::optional<SessionKey> AccountSession::activeSession() const
{
    if (owner.isDisposed() || demoMode || !currentUser)
        return std::nullopt;
    const std::optional<QString> backendSession = backend->sessionId();
    if (!backendSession)
        return std::nullopt;
    // A key names the generation, the user and the backend session together, so a key taken before
    // a wait can be compared with the present one.
    return SessionKey{generation, currentUser->id, *backendSession};
}

SessionKey AccountSession::requireSession() const
{
    const std::optional<SessionKey> key = activeSession();
    if (!key)
        throw ApiFailure(api_codes::unauthorized, 0);
    return *key;
}

void AccountSession::requireCurrent(const SessionKey &key) const
{
    if (!isCurrent(key))
        throw ApiFailure(api_codes::unauthorized, 0);
}

QCoro::Task<void> AccountSession::completeOnboarding()
{
    isOnboarded = true;
    onboardedStored = true;
    writePreference(owner.preferences(), onboardedPreferenceKey(), true);
    announce();
    co_return;
}

QCoro::Task<bool> AccountSession::refreshAccount()
{
    const std::optional<SessionKey> key = activeSession();
    if (!key)
        co_return false;
    // Holds the backend for as long as this coroutine is suspended.
    const std::shared_ptr<VorlindBackend> reader = backend;
    try {
        QCoro::Task<OvraUser> reading = forOwner(this, reader->readAccount(key->sessionId));
        const OvraUser account = co_await std::move(reading);
        // The user may have signed out or changed during the wait; writing the answer then would
        // put the old account back.
        if (!isCurrent(*key) || account.id != key->userId)
            co_return false;
        currentUser = account;
        announce();
        co_return true;
    } catch (const ApiFailure &) {
        // the caller learns of it by the false
        co_return false;
    }
}

// This flag has its own signal and is not part of announce(). Once disposed, the value still
// changes but nothing is emitted.
void AccountSession::setSavingConsents(bool saving)
{
    if (consentsSaving == saving)
        return;
    consentsSaving = saving;
    if (!owner.isDisposed())
        emit consentSavingChanged();
}

QCoro::Task<void> AccountSession::recordConsent(QString kind, QString locale, QString version)
{
    // consents is a bare pointer into the same object, so this shared pointer has to outlive the
    // wait.
    const std::shared_ptr<VorlindBackend> server = backend;
    auto *consents = dynamic_cast<ConsentBackend *>(server.get());
    if (!consents)
        throw ApiFailure::genericError();
    co_await consents->recordConsent(kind, locale, server->sessionId(), version);
}

QCoro::Task<void> AccountSession::withdrawConsent(QString kind)
{
    const std::shared_ptr<VorlindBackend> server = backend;
    auto *consents = dynamic_cast<ConsentBackend *>(server.get());
    if (!consents)
        throw ApiFailure::genericError();
    co_await consents->withdrawConsent(kind, server->sessionId());
}

QCoro::Task<ConsentSnapshot> AccountSession::freshConsents()
{
    const std::shared_ptr<VorlindBackend> server = backend;
    auto *consents = dynamic_cast<ConsentBackend *>(server.get());
    if (!consents)
        throw ApiFailure::genericError();
    co_return co_await consents->freshConsents(server->sessionId());
}

QCoro::Task<QByteArray> AccountSession::exportAccount()
{
    const std::shared_ptr<VorlindBackend> server = backend;
    co_return co_await server->exportAccount();
}

// Not a coroutine itself: without parted export the exception leaves the call at once, not at the
// first part.
QCoro::AsyncGenerator<ExportPart> AccountSession::exportAccountParts()
{
    auto *parted = dynamic_cast<PartedExportBackend *>(backend.get());
    if (!parted)
        throw ApiFailure::genericError();
    return parted->exportAccountParts();
}

bool AccountSession::isReviewAddress(const QString &email) const
{
    const auto *hosted = dynamic_cast<const SupabaseBackend *>(backend.get());
    return hosted && hosted->isReviewAddress(email);
}

void AccountSession::restoreOnboarding(bool onboarded)
{
    isOnboarded = onboarded;
    onboardedStored = onboarded;
}

// Writes true without looking at isOnboarded, so call it only once onboarding is done. A failed
// write leaves onboardedStored false, and the next call tries again.
void AccountSession::keepOnboarding()
{
    if (!onboardedStored && writePreference(owner.preferences(), onboardedPreferenceKey(), true))
        onboardedStored = true;
}

// Leaves onboardedStored alone, so keepOnboarding() can still write the preference afterwards.
void AccountSession::restore(OvraUser user)
{
    currentUser = std::move(user);
    isOnboarded = true;
}

void AccountSession::signIn(OvraUser user)
{
    deletionResult.reset();
    currentUser = std::move(user);
    demoMode = false;
}

// deletionResult stays, so the outcome of a deletion can still be shown after signing out; the
// next signIn() clears it.
void AccountSession::signOut()
{
    currentUser.reset();
    demoMode = false;
}

// While this is on, activeSession() gives none even if a user is set.
void AccountSession::setDemo(bool demo)
{
    demoMode = demo;
}

// Returns the raised number, so after 4 the caller gets 5; a read holding a smaller number than
// accountGeneration is outdated. This counter is separate from the generation in the session key.
int AccountSession::beginAccountRead()
{
    lastAccountError.reset();
    return ++accountGeneration;
}
