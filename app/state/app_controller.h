#pragma once

#include "models/auth_entry.h"
#include "models/document.h"
#include "models/email_code_purpose.h"
#include "models/folder.h"
#include "models/user.h"
#include "services/backend/backend_results.h"
#include "services/capture/captured_file.h"
#include "services/drafts/local_draft.h"
#include "models/session_key.h"
#include "platform/async/async_mutex.h"
#include "platform/async/shared_operation.h"
#include "services/uploads/filed_card.h"
#include "document_library.h"
#include "uploads.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

class AppLocalizations;
class Clock;
class DeadlineController;
class DeadlineReminders;
class DeadlineRemember;
class DismissedSuggestions;
class LocalNotificationScheduler;
class PlatformDraftStore;
class ProfilePhotoController;
class ProfilePhotoSource;
class Preferences;
class QWindow;
class ReminderService;
class UploadQueue;
class VorlindBackend;

namespace platform {
class SecureStore;
}

// Whether the backend signs in with e-mailed codes and offers the optional features (the hosted
// service's backend); the password REST backend does not.
bool isCodeSignInBackend(const VorlindBackend &backend);

// Where the application stands in its lifecycle. On the desktop "resumed" is the application
// becoming active and "paused" the window being minimised or hidden; merely losing the focus is
// "inactive", so a pending deadline deletion is not committed while the user reaches for Undo.
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

// Everything the application state takes from outside, so that tests run it in memory.
struct AppControllerDeps
{
    std::shared_ptr<VorlindBackend> backend;
    Clock *clock = nullptr;
    Preferences *preferences = nullptr;
    std::shared_ptr<platform::SecureStore> secureStore; // "ovra-session" and the draft keys
    QString applicationSupportDirectory; // the draft store lives below it
    QString systemLanguage; // such as "uk_UA"
    // The terms version sent with a password sign-up; none without a web site.
    std::optional<QString> customerTermsVersion;
    // Unexpected errors of work that nobody awaits; empty: the process-wide uncaught-error hook.
    std::function<void(std::exception_ptr)> reportError;
    // Where a new profile picture comes from (the program: the system's open dialog); none picks
    // nothing.
    std::shared_ptr<ProfilePhotoSource> profilePhotoSource;
};

// The build's customer terms version when the build has a web site, else none.
std::optional<QString> buildCustomerTermsVersion();

// The one application state object that every screen receives: who is signed in, the library
// with its filters and counts, and (through its upload queue) uploads, status polling and filed
// cards. Every step after a wait checks that the session it started in is still the active one.
// UI thread only.
class AppController : public QObject
{
    Q_OBJECT

public:
    // One notification per part, so that a screen listens to what it shows. Each is emitted
    // synchronously, once the whole change is in place.
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY sessionChanged)
    Q_PROPERTY(bool onboarded READ onboarded NOTIFY sessionChanged)
    Q_PROPERTY(bool demo READ isDemo NOTIFY sessionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY sessionChanged)

    // The interface languages, in the order of the language lists.
    static const QStringList &supportedLanguageCodes();

    // Performs no input or output and notifies nobody.
    explicit AppController(AppControllerDeps deps, QObject *parent = nullptr);
    ~AppController() override;

    // Fields the screens read.
    VorlindBackend &backend() const { return *activeBackend; }
    ReminderService &reminderService() const { return *reminderRunner; }
    DeadlineController &deadlines() const { return *deadlineController; }
    DeadlineRemember &deadlineRemember() const { return *deadlineRememberer; }
    DeadlineReminders &deadlineReminders() const { return *reminderAccess; }
    DismissedSuggestions &dismissedSuggestions() const { return *dismissed; }
    Clock &clock() const { return timeSource; }
    Preferences &preferences() const { return preferenceStore; }
    // Where unexpected errors of work that nobody awaits go.
    std::function<void(std::exception_ptr)> errorReporter() const { return backgroundReporter(); }
    const QString &locale() const { return currentLocale; }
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
    bool isDisposed() const { return disposed; }
    // The customer terms version of the build; none without a web site.
    const std::optional<QString> &customerTermsVersion() const { return termsVersion; }

    // The library: its documents, filters, paging and counts.
    DocumentLibrary &library() { return *documentLibrary; }
    const DocumentLibrary &library() const { return *documentLibrary; }
    // This device's uploads: the queue, the drafts waiting here and the filed card.
    Uploads &uploads() { return *uploadState; }
    const Uploads &uploads() const { return *uploadState; }
    const std::optional<QString> &accountError() const { return lastAccountError; }

    // The backend's current session identifier.
    std::optional<QString> sessionId() const;
    // None when disposed, in the sample workspace, signed out or without a backend session.
    std::optional<SessionKey> activeSession() const;

    // Start, language, onboarding, sample workspace.
    QCoro::Task<void> initialize();
    QCoro::Task<void> setLocale(QString code);
    QCoro::Task<void> completeOnboarding();
    void enterDemo();
    QCoro::Task<void> leaveDemo();
    // The one preparation of the date formats of every language; each call awaits the same run.
    QCoro::Task<void> ensureDateFormats();

    // Sign-in. Backend failures reach the caller unchanged.
    QCoro::Task<void> requestSignInCode(QString email);
    QCoro::Task<void> signInWithCode(QString email, QString code);
    QCoro::Task<void> authenticate(QString email, QString password, bool registerAccount);
    QCoro::Task<QString> requestEmailCode(QString email, EmailCodePurpose purpose);
    QCoro::Task<void> registerVerifiedEmail(QString challenge, QString code, QString email, QString password);
    QCoro::Task<void> resetPassword(QString challenge, QString code, QString email, QString password);

    // Sign-out and account. Concurrent sign-outs share one run.
    QCoro::Task<void> signOut();
    // Without a document: every reminder plan and hidden suggestion of this device.
    QCoro::Task<void> cleanupDeadlines(std::optional<QString> documentId = std::nullopt);
    QCoro::Task<bool> refreshAccount();
    QCoro::Task<void> requestDeletionCode();
    QCoro::Task<void> deleteAccount(QString code);

    // What changes the library together with other parts. A full reload: the first page, the
    // counts, the account and this device's drafts.
    QCoro::Task<void> reload();
    bool deadlinesActive() const;
    bool duplicatesActive() const;
    // change.version is ignored: the write is against the document's version.
    QCoro::Task<OvraDocument> update(OvraDocument document, DocumentUpdate change);
    QCoro::Task<DeletionResult> deleteDocument(OvraDocument document);
    QCoro::Task<std::optional<DuplicatePair>> duplicatePair(OvraDocument document);
    QCoro::Task<void> keepDuplicate(DuplicatePair pair);
    QCoro::Task<DeletionResult> deleteDuplicate(DuplicatePair pair);
    // The document a tapped reminder asked to open; cleared by the call.
    std::optional<QString> takeReminderDocument();

    // The profile picture of the signed-in person, made on first use.
    ProfilePhotoController &profilePhoto();

    // Lifecycle.
    void didChangeAppLifecycleState(AppLifecycleState state);
    void dispose();

signals:
    // Start, sign-in, sign-out, onboarding, the sample workspace, busy, the backend's
    // capabilities, the last account deletion.
    void sessionChanged();
    // The signed-in user's record, consents, errors of the account.
    void accountChanged();
    // Deadlines, reminders (and the document a tapped one opens) and suggestions.
    void deadlinesChanged();
    // The interface language.
    void localeChanged();

private:
    friend class DocumentLibrary;
    friend class Uploads;

    using Notice = void (AppController::*)();
    // Emits each signal in turn, none once disposed. Every call names what it changed: a part
    // left out is a screen left stale.
    void announce(std::initializer_list<Notice> notices);
    // The session and everything clearWorkspace() changes.
    void announceCleared();
    void reportBackground(std::exception_ptr error) const;
    std::function<void(std::exception_ptr)> backgroundReporter() const;
    SessionKey requireSession() const;
    void requireCurrent(const SessionKey &key) const;
    bool isCurrent(const SessionKey &key) const { return activeSession() == key; }
    const AppLocalizations &texts();
    QString languageCode() const;

    void clearWorkspace();
    QCoro::Task<void> authenticateWith(std::function<QCoro::Task<SignInResult>()> operation);
    SharedOperation<void> persistSession(int generation, std::optional<QString> sessionId);
    QCoro::Task<void> persistStep(SharedOperation<void> previous, int generation,
                                  std::optional<QString> sessionId);
    QCoro::Task<void> runSignOut();
    QCoro::Task<void> revoke(QString sessionId);
    QCoro::Task<void> prepareDateFormats();

    QCoro::Task<void> refreshLibraryContext(SessionKey key);
    QCoro::Task<DeletionResult> deleteById(QString documentId);
    void openReminderDocument(const QString &documentId);

    // Injected.
    std::shared_ptr<VorlindBackend> activeBackend;
    Clock &timeSource;
    Preferences &preferenceStore;
    std::shared_ptr<platform::SecureStore> secureStore;
    QString systemLanguage;
    std::optional<QString> termsVersion;
    std::function<void(std::exception_ptr)> reportError;
    std::shared_ptr<ProfilePhotoSource> profilePhotoSource;

    // Owned helpers, set once by the constructor.
    std::unique_ptr<LocalNotificationScheduler> reminderScheduler;
    std::unique_ptr<LocalNotificationScheduler> deadlineScheduler;
    std::unique_ptr<ReminderService> reminderRunner;
    std::unique_ptr<DeadlineReminders> reminderAccess;
    std::unique_ptr<DismissedSuggestions> dismissed;
    std::unique_ptr<DeadlineController> deadlineController;
    std::unique_ptr<DeadlineRemember> deadlineRememberer;
    std::unique_ptr<Uploads> uploadState;
    std::map<QString, std::unique_ptr<AppLocalizations>> localizations; // kept: references handed out

    // Session, start and account.
    QString currentLocale = QStringLiteral("de");
    bool isInitialized = false;
    bool isOnboarded = false;
    bool demoMode = false;
    bool isBusy = false;
    std::optional<AuthEntry> currentAuthEntry;
    bool localExplanationsOn = false;
    bool pagePreviewsOn = false;
    bool emailVerificationOn = false;
    std::optional<OvraUser> currentUser;
    std::optional<DeletionResult> deletionResult;
    int sessionGeneration = 0;
    bool disposed = false;
    bool observing = false;
    SharedOperation<void> dateFormats;
    bool deadlinesEnabled = false;
    bool onboardedStored = false;
    std::optional<QString> reminderDocumentId;
    SharedOperation<void> persistChain = SharedOperation<void>::completed();
    SharedOperation<void> signOutRun;

    // The library, and what a full reload brings beside it.
    std::unique_ptr<DocumentLibrary> documentLibrary;
    std::optional<QString> lastAccountError;
    int accountGeneration = 0;

    // Last, so that it goes first: it listens to this object.
    std::unique_ptr<ProfilePhotoController> photoController;
};

// Feeds the application's lifecycle to the controller: the application becoming active is
// "resumed", the window being minimised or hidden is "paused", the application losing the focus
// is "inactive".
void followApplicationLifecycle(AppController &controller, QWindow *window);
