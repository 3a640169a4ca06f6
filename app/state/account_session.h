#pragma once

#include "models/auth_entry.h"
#include "models/session_key.h"
#include "models/user.h"
#include "services/backend/backend_results.h"

#include <QObject>
#include <QString>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <memory>
#include <optional>

class AppController;
class VorlindBackend;

// Who is signed in and how far the start has come: the start, onboarding, the sample workspace,
// the backend's capabilities, the signed-in user's record and the last account deletion. Owned
// by the AppController, whose sign-in, sign-out and sample workspace change it together with the
// library and the uploads through the functions below; the controller tells each change once it
// is whole (announce()), so that a screen never sees half of it. Each kind of change has a signal
// of its own, so that a screen follows only what it shows.
class AccountSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool initialized READ initialized NOTIFY startChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY startChanged)
    Q_PROPERTY(bool onboarded READ onboarded NOTIFY onboardedChanged)
    Q_PROPERTY(bool demo READ isDemo NOTIFY demoChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY sessionChanged)
    Q_PROPERTY(bool localExplanationProcessing READ localExplanationProcessing NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool pagePreviewsEnabled READ pagePreviewsEnabled NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool emailVerificationEnabled READ emailVerificationEnabled NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool deadlinesEnabled READ deadlinesEnabled NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool codeSignIn READ codeSignIn CONSTANT)
    Q_PROPERTY(bool keepsConsents READ keepsConsents CONSTANT)
    Q_PROPERTY(bool partedExport READ partedExport CONSTANT)
    Q_PROPERTY(bool deletionPending READ deletionPending NOTIFY deletionChanged)
    Q_PROPERTY(bool savingConsents READ savingConsents NOTIFY consentSavingChanged)

public:
    // The controller's own part; owner outlives it.
    AccountSession(AppController &owner, std::shared_ptr<VorlindBackend> backend);
    ~AccountSession() override;

    bool initialized() const { return isInitialized; }
    bool onboarded() const { return isOnboarded; }
    bool isDemo() const { return demoMode; }
    bool busy() const { return isBusy; }
    std::optional<AuthEntry> authEntry() const { return currentAuthEntry; }
    // Someone is signed in with a backend session (activeSession() has one).
    bool signedIn() const { return activeSession().has_value(); }
    // The backend's features as its answer at the start told them.
    bool localExplanationProcessing() const { return capabilities.localExplanationProcessing; }
    bool pagePreviewsEnabled() const { return capabilities.pagePreviewsEnabled; }
    bool emailVerificationEnabled() const { return capabilities.emailVerificationEnabled; }
    bool deadlinesEnabled() const { return capabilities.deadlinesEnabled; }
    // What the backend is built to offer: sign-in with e-mailed codes and the optional features of
    // the hosted service, kept consents, the export in several archives.
    bool codeSignIn() const { return hasCodeSignIn; }
    bool keepsConsents() const { return hasConsentRecords; }
    bool partedExport() const { return hasPartedExport; }
    const std::optional<OvraUser> &user() const { return currentUser; }
    const std::optional<DeletionResult> &lastDeletion() const { return deletionResult; }
    bool deletionPending() const { return deletionResult.has_value(); }
    // True while a sign-in records the consents of a new account: the root shows the saving
    // screen instead of the consent gate meanwhile.
    bool savingConsents() const { return consentsSaving; }
    // A change of its own, told at once.
    void setSavingConsents(bool saving);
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

    // The account's consents at the server, in the backend's current session, where the backend
    // keeps them (keepsConsents(); else a generic failure). Failures are ApiFailure.
    QCoro::Task<void> recordConsent(QString kind, QString locale, QString version);
    QCoro::Task<void> withdrawConsent(QString kind);
    QCoro::Task<ConsentSnapshot> freshConsents();
    // The account's data in one archive, or in several where partedExport() (else a generic
    // failure).
    QCoro::Task<QByteArray> exportAccount();
    QCoro::AsyncGenerator<ExportPart> exportAccountParts();
    // Whether the address is the hosted service's store-review account.
    bool isReviewAddress(const QString &email) const;

    // The session of now, for a step that needs one; unauthorized without.
    SessionKey requireSession() const;
    // Unauthorized when who is signed in changed since key was taken.
    void requireCurrent(const SessionKey &key) const;
    bool isCurrent(const SessionKey &key) const { return activeSession() == key; }

    // The changes the controller composes. None of them notifies: the controller announces once
    // the whole operation is in place.
    // Who is signed in changes: every step still waiting for the old session stops at its check.
    int beginChange() { return ++generation; }
    // The generation of who is signed in, as beginChange() last returned it.
    int currentGeneration() const { return generation; }
    // The onboarding flag as the device kept it.
    void restoreOnboarding(bool onboarded);
    // Keeps the onboarding flag once, after a sign-in.
    void keepOnboarding();
    // The backend's features, read at the start.
    void setCapabilities(const BackendCapabilities &read) { capabilities = read; }
    void setInitialized() { isInitialized = true; }
    void setBusy(bool busy) { isBusy = busy; }
    // A kept session the server still knows: its user, onboarded.
    void restore(OvraUser user);
    void signIn(OvraUser user);
    void signOut();
    void setDemo(bool demo);
    // The sample workspace left before any sign-in: onboarding is done.
    void setOnboarded() { isOnboarded = true; }
    void setLastDeletion(std::optional<DeletionResult> deletion) { deletionResult = std::move(deletion); }
    // A newer read of the signed-in user's record.
    void setAccount(OvraUser user) { currentUser = std::move(user); }

    // One read of the account at a time: a read started later supersedes an earlier one, and
    // forgetAccountRead() ends every read still under way.
    int beginAccountRead();
    void forgetAccountRead() { (void)beginAccountRead(); }
    bool isCurrentAccountRead(int read) const { return accountGeneration == read; }
    void setAccountError(QString code) { lastAccountError = std::move(code); }

    // Tells the listeners of a change the controller composed, once it is whole: the signal of
    // each kind that differs from what was last told; nothing once the controller is disposed.
    void announce();

signals:
    // How far the start has come: initialized, busy.
    void startChanged();
    // Onboarding done or not.
    void onboardedChanged();
    // The sample workspace opened or left.
    void demoChanged();
    // Who is signed in, through which session (activeSession()): sign-in, sign-out, a restored
    // session, a new session after the sample workspace.
    void sessionChanged();
    // The backend's features read at the start.
    void capabilitiesChanged();
    // The last account deletion, shown on the sign-in screen.
    void deletionChanged();
    // The signed-in user's record (consents, terms, e-mail, language) and why it could not be
    // read.
    void accountChanged();
    // A sign-in began or ended recording the new account's consents.
    void consentSavingChanged();

private:
    AppController &owner;
    std::shared_ptr<VorlindBackend> backend;
    bool isInitialized = false;
    bool isOnboarded = false;
    bool onboardedStored = false;
    bool demoMode = false;
    bool isBusy = false;
    std::optional<AuthEntry> currentAuthEntry;
    BackendCapabilities capabilities;
    bool hasCodeSignIn = false;
    bool hasConsentRecords = false;
    bool hasPartedExport = false;
    std::optional<OvraUser> currentUser;
    std::optional<DeletionResult> deletionResult;
    std::optional<QString> lastAccountError;
    bool consentsSaving = false;
    // Counts the changes of who is signed in: a step after a wait goes on only in its own.
    int generation = 0;
    int accountGeneration = 0;

    // What the signals last told, so that announce() tells each change once.
    struct Told
    {
        bool initialized = false;
        bool busy = false;
        bool onboarded = false;
        bool demo = false;
        std::optional<SessionKey> session;
        BackendCapabilities capabilities;
        std::optional<DeletionResult> deletion;
        std::optional<OvraUser> user;
        std::optional<QString> accountError;
    };
    Told told;
};
