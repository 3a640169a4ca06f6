#pragma once

#include "models/auth_entry.h"
#include "models/session_key.h"
#include "models/user.h"
#include "services/backend/backend_results.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class AppController;

// Who is signed in and how far the start has come: the start, onboarding, the sample workspace,
// the backend's capabilities, the signed-in user's record and the last account deletion. Owned
// by the AppController, whose sign-in, sign-out and sample workspace change it together with the
// library and the uploads; changed() and accountChanged() are emitted synchronously, once the
// change is whole.
class AccountSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool initialized READ initialized NOTIFY changed)
    Q_PROPERTY(bool onboarded READ onboarded NOTIFY changed)
    Q_PROPERTY(bool demo READ isDemo NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    ~AccountSession() override;

    bool initialized() const { return isInitialized; }
    bool onboarded() const { return isOnboarded; }
    bool isDemo() const { return demoMode; }
    bool busy() const { return isBusy; }
    std::optional<AuthEntry> authEntry() const { return currentAuthEntry; }
    bool localExplanationProcessing() const { return localExplanationsOn; }
    bool pagePreviewsEnabled() const { return pagePreviewsOn; }
    bool emailVerificationEnabled() const { return emailVerificationOn; }
    const std::optional<OvraUser> &user() const { return currentUser; }
    const std::optional<DeletionResult> &lastDeletion() const { return deletionResult; }
    // Why the account of the last full reload could not be read.
    const std::optional<QString> &accountError() const { return lastAccountError; }

    // The backend's current session identifier.
    std::optional<QString> sessionId() const;
    // None when disposed, in the sample workspace, signed out or without a backend session.
    std::optional<SessionKey> activeSession() const;

    QCoro::Task<void> completeOnboarding();
    // Reads the signed-in user's record again; false when it could not be read or the session
    // changed meanwhile.
    QCoro::Task<bool> refreshAccount();

signals:
    // Start, sign-in, sign-out, onboarding, the sample workspace, busy, the backend's
    // capabilities, the last account deletion.
    void changed();
    // The signed-in user's record, consents, errors of the account.
    void accountChanged();

private:
    friend class AppController;
    friend class DocumentLibrary;
    friend class Uploads;
    explicit AccountSession(AppController &owner);

    void announce();
    void announceAccount();
    SessionKey requireSession() const;
    void requireCurrent(const SessionKey &key) const;
    bool isCurrent(const SessionKey &key) const { return activeSession() == key; }

    AppController &owner;
    bool isInitialized = false;
    bool isOnboarded = false;
    bool onboardedStored = false;
    bool demoMode = false;
    bool isBusy = false;
    std::optional<AuthEntry> currentAuthEntry;
    bool localExplanationsOn = false;
    bool pagePreviewsOn = false;
    bool emailVerificationOn = false;
    bool deadlinesEnabled = false;
    std::optional<OvraUser> currentUser;
    std::optional<DeletionResult> deletionResult;
    std::optional<QString> lastAccountError;
    // Counts the changes of who is signed in: a step after a wait goes on only in its own.
    int sessionGeneration = 0;
    int accountGeneration = 0;
};
