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
#include "platform/async/shared_operation.h"
#include "services/uploads/filed_card.h"
#include "account_session.h"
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

// The application state every screen receives: the composition root that owns who is signed in
// (session()), the library (library()) and this device's uploads (uploads()), holds deadlines and
// the language, wires the parts to one another and runs what changes several of them at once
// (sign-in, sign-out, the sample workspace, a full reload, a document's change or deletion).
// Every step after a wait checks that the session it started in is still the active one. UI
// thread only.
class AppController : public QObject
{
    Q_OBJECT

public:
    // One signal per part, here and on the objects it owns, so that a screen listens to what it
    // shows. Each is emitted synchronously, once the whole change is in place.
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)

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
    bool isDisposed() const { return disposed; }
    // The customer terms version of the build; none without a web site.
    const std::optional<QString> &customerTermsVersion() const { return termsVersion; }

    // Who is signed in: the start, onboarding, the sample workspace and the account.
    AccountSession &session() { return *sessionState; }
    const AccountSession &session() const { return *sessionState; }
    // The library: its documents, filters, paging and counts.
    DocumentLibrary &library() { return *documentLibrary; }
    const DocumentLibrary &library() const { return *documentLibrary; }
    // This device's uploads: the queue, the drafts waiting here and the filed card.
    Uploads &uploads() { return *uploadState; }
    const Uploads &uploads() const { return *uploadState; }

    // Start, language, onboarding, sample workspace.
    QCoro::Task<void> initialize();
    QCoro::Task<void> setLocale(QString code);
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
    // Deadlines, reminders (and the document a tapped one opens) and suggestions.
    void deadlinesChanged();
    // The interface language.
    void localeChanged();

private:
    // Nothing is told once disposed. Every change announces each part it changed: a part left
    // out is a screen left stale.
    void announceDeadlines();
    void announceLocale();
    // The session and everything clearWorkspace() changes.
    void announceCleared();
    void reportBackground(std::exception_ptr error) const;
    std::function<void(std::exception_ptr)> backgroundReporter() const;
    std::optional<SessionKey> activeSession() const { return sessionState->activeSession(); }
    SessionKey requireSession() const { return sessionState->requireSession(); }
    void requireCurrent(const SessionKey &key) const { sessionState->requireCurrent(key); }
    bool isCurrent(const SessionKey &key) const { return sessionState->isCurrent(key); }
    const AppLocalizations &texts();
    QString languageCode() const;

    // startRows: the documents the next workspace lists from the start.
    void clearWorkspace(QList<OvraDocument> startRows = {});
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

    // Who is signed in; first, so that it goes last: every other part asks it.
    std::unique_ptr<AccountSession> sessionState;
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

    // Start and language.
    QString currentLocale = QStringLiteral("de");
    bool disposed = false;
    bool observing = false;
    SharedOperation<void> dateFormats;
    std::optional<QString> reminderDocumentId;
    SharedOperation<void> persistChain = SharedOperation<void>::completed();
    SharedOperation<void> signOutRun;

    // The library, and what a full reload brings beside it.
    std::unique_ptr<DocumentLibrary> documentLibrary;

    // Last, so that it goes first: it listens to this object.
    std::unique_ptr<ProfilePhotoController> photoController;
};

// Feeds the application's lifecycle to the controller: the application becoming active is
// "resumed", the window being minimised or hidden is "paused", the application losing the focus
// is "inactive".
void followApplicationLifecycle(AppController &controller, QWindow *window);
