#include "account_session.h"

#include "app_controller.h"
#include "preference_access.h"
#include "services/backend/api_failure.h"
#include "services/backend/vorlind_backend.h"

#include <QPointer>

AccountSession::AccountSession(AppController &owner) : owner(owner) {}

AccountSession::~AccountSession() = default;

void AccountSession::announce()
{
    if (!owner.disposed)
        emit changed();
}

void AccountSession::announceAccount()
{
    if (!owner.disposed)
        emit accountChanged();
}

std::optional<QString> AccountSession::sessionId() const
{
    return owner.activeBackend->sessionId();
}

std::optional<SessionKey> AccountSession::activeSession() const
{
    if (owner.disposed || demoMode || !currentUser)
        return std::nullopt;
    const std::optional<QString> backendSession = owner.activeBackend->sessionId();
    if (!backendSession)
        return std::nullopt;
    return SessionKey{sessionGeneration, currentUser->id, *backendSession};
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
    writePreference(owner.preferenceStore, onboardedPreferenceKey(), true);
    announce();
    co_return;
}

QCoro::Task<bool> AccountSession::refreshAccount()
{
    const std::optional<SessionKey> key = activeSession();
    if (!key)
        co_return false;
    QPointer<AccountSession> self(this);
    const std::shared_ptr<VorlindBackend> backend = owner.activeBackend;
    try {
        const OvraUser account = co_await backend->readAccount(key->sessionId);
        if (!self || !isCurrent(*key) || account.id != key->userId)
            co_return false;
        currentUser = account;
        announceAccount();
        co_return true;
    } catch (const ApiFailure &) {
        // the caller learns of it by the false
        co_return false;
    }
}
