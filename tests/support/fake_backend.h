#pragma once

#include "services/backend/api_failure.h"
#include "services/backend/backend_results.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"
#include "support/fake_deadline_backend.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

class Clock;

// A point in a test where waiting calls go on: open() resumes them at once, in the order they
// came, before it returns. Once open it stays open.
class FakeGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FakeGate() override;

    void open();
    bool isOpen() const { return opened_; }
    // Calls waiting here now.
    int waiting() const { return int(waiters.size()); }

    // For the fake's awaiter, only while closed.
    void enqueue(std::coroutine_handle<> handle) { waiters.append(handle); }

signals:
    void opened();

private:
    bool opened_ = false;
    QList<std::coroutine_handle<>> waiters;
};

// One recorded call of the fake.
struct FakeCall
{
    QString operation; // the member function's name, such as "listDocuments"
    std::optional<QString> token; // the session token as passed
    std::optional<QString> session; // the token, or the adopted identifier when none was passed
    QString argument; // the main argument: an id, an e-mail address, an idempotency key, a cursor
    DocumentQuery query = {}; // listDocuments only
    DocumentUpdate update = {}; // updateDocument only
    QString idempotencyKey = {}; // explainDocument only
    QString locale = {}; // explainDocument and storedExplanation only
};

// What the next calls of one operation do. Waits come first (the delay, then the gate), then the
// outcome: a failure, an answer, or, when neither is given, the fake's own behaviour.
class FakeStep
{
public:
    // The step covers this many calls; a negative count covers every further call.
    FakeStep &times(int count);
    FakeStep &always() { return times(-1); }
    // Waits this long on the fake's clock.
    FakeStep &after(std::chrono::milliseconds delay);
    // Waits until the gate opens (a gate destroyed before is passed by).
    FakeStep &waitFor(FakeGate &gate);
    FakeStep &fail(ApiFailure failure);
    FakeStep &fail(const QString &code, int status);
    // Calls thrower, which throws an error that no caller expects (not an ApiFailure).
    FakeStep &raise(std::function<void()> thrower);
    // The value the operation answers instead of its own; for an operation without a result,
    // succeed(). An optional result takes its value type or std::nullopt.
    template<typename T>
    FakeStep &answer(T &&value)
    {
        using Value = std::decay_t<T>;
        // A copy of a page's list drops its mark, so the mark is kept beside it.
        if constexpr (std::is_same_v<Value, DocumentPage>)
            pageMarked = isIncompleteSearchPage(value.documents);
        if constexpr (std::is_same_v<Value, const char *> || std::is_same_v<Value, char *>)
            answered = QString::fromUtf8(value);
        else
            answered = Value(std::forward<T>(value));
        hasAnswer = true;
        return *this;
    }
    FakeStep &succeed();

private:
    friend class FakeBackend;
    QString operation;
    int remaining = 1;
    std::optional<std::chrono::milliseconds> delay;
    QPointer<FakeGate> gate;
    bool gated = false;
    std::optional<ApiFailure> failure;
    std::function<void()> thrower;
    bool hasAnswer = false;
    std::any answered;
    bool pageMarked = false;

    bool replacesBehaviour() const { return failure.has_value() || thrower || hasAnswer; }
    template<typename R>
    R answerAs() const;
};

// An account of the fake server.
struct FakeAccount
{
    OvraUser user;
    QString password; // the password operations
    QString code = QStringLiteral("123456"); // the e-mailed one-time code
    QString locale = QStringLiteral("de");
};

// A stored document of one account.
struct FakeDocumentRow
{
    QString ownerId;
    OvraDocument document;
    QByteArray bytes; // the uploaded file
    std::optional<QString> idempotencyKey;
};

struct FakeFolderRow
{
    QString ownerId;
    DocumentFolder folder;
};

// The REST server's side of the contract in memory, scriptable per call. Sessions are bearer
// tokens: any number may be valid at once; a call with an unknown or revoked one fails with
// "unauthorized", 401. Calls are judged when they are made; a scripted failure or answer
// replaces the fake's behaviour, including that check.
class FakeBackend : public VorlindBackend
{
public:
    explicit FakeBackend(Clock &clock);
    ~FakeBackend() override;

    // Scripts the next call(s) of an operation; steps of one operation apply in the order they
    // were added. Throws std::invalid_argument for a name that is no operation of this fake.
    FakeStep &next(const QString &operation);
    // Steps not used up yet.
    int pendingSteps(const QString &operation = {}) const;

    // Test set-up.
    OvraUser addUser(const QString &email, const QString &password = QStringLiteral("secret"));
    FakeAccount *account(const QString &userId);
    FakeAccount *accountByEmail(const QString &email);
    // A new valid session of the user, as a sign-in would make it (not adopted).
    SignInResult openSession(const QString &userId);
    bool isValidSession(const QString &token) const;
    // Stores a document of the user; an empty id gets a fresh one. Answers the stored record.
    OvraDocument addDocument(const QString &ownerId, OvraDocument document);
    FakeDocumentRow *row(const QString &documentId);
    std::optional<OvraDocument> document(const QString &documentId) const;
    // The document is gone from the server (later reads answer "document_not_found").
    void removeDocument(const QString &documentId);
    // The server read the document: status "ready", the category and title, the folder of an
    // automatic-category folder of that category, a new version.
    OvraDocument fileDocument(const QString &documentId, const QString &category = QStringLiteral("finance"),
                              const QString &title = {});
    // The server could not read it: status "failed".
    OvraDocument failDocument(const QString &documentId,
                              const QString &readError = QStringLiteral("unreadable"));
    DocumentFolder addFolder(const QString &ownerId, const QString &name,
                             std::optional<QString> autoCategory = std::nullopt);
    // Every cursor handed out so far is answered with "invalid_cursor" from now on.
    void invalidateCursors() { ++cursorEpoch; }

    // Recorded calls.
    QList<FakeCall> calls;
    int count(const QString &operation) const;
    QList<FakeCall> callsOf(const QString &operation) const;
    // The last call of the operation; std::logic_error when there was none.
    FakeCall lastCall(const QString &operation) const;

    // Behaviour settings.
    BackendCapabilities capabilitiesValue;
    int pageSize = 50;
    bool incompleteSearch = false; // pages of a search are marked incomplete
    QString uploadStatus = QStringLiteral("processing"); // status of a fresh upload
    std::optional<int> openUploadLimit; // "too_many_open_uploads" once this many are being read
    std::optional<int> folderLimit;
    DeletionResult accountDeletion; // the answer of deleteAccount
    DeletionResult documentDeletion; // the answer of deleteDocument
    QByteArray exportBytes;
    QList<ClientErrorReport> reports;
    bool disposed = false;

    QList<FakeAccount> accounts;
    QList<FakeDocumentRow> rows;
    QList<FakeFolderRow> folders;
    QHash<QString, QString> sessions; // token -> user id
    QHash<QString, nlohmann::json> explanations; // "id|locale|version" -> explanation

    // VorlindBackend
    std::optional<QString> sessionId() const override { return adopted; }
    void adoptSession(std::optional<QString> sessionId) override;
    QCoro::Task<void> revokeSession(std::optional<QString> sessionToken) override;
    QCoro::Task<BackendCapabilities> capabilities() override;
    QCoro::Task<SignInResult> login(QString email, QString password) override;
    QCoro::Task<SignInResult> registerAccount(QString email, QString locale, QString password,
                                              std::optional<QString> termsVersion) override;
    QCoro::Task<SignInResult> registerVerified(QString challenge, QString code, QString email, QString locale,
                                               QString password,
                                               std::optional<QString> termsVersion) override;
    QCoro::Task<QString> requestEmailCode(QString email, QString locale, EmailCodePurpose purpose) override;
    QCoro::Task<void> resetPassword(QString challenge, QString code, QString email,
                                    QString password) override;
    QCoro::Task<OvraUser> readAccount(std::optional<QString> sessionToken) override;
    QCoro::Task<OvraUser> setLanguage(QString locale, std::optional<QString> sessionToken) override;
    QCoro::Task<DeletionResult> deleteAccount(QString confirmation,
                                              std::optional<QString> sessionToken) override;
    QCoro::Task<QByteArray> exportAccount() override;
    QCoro::Task<DocumentPage> listDocuments(DocumentQuery query,
                                            std::optional<QString> sessionToken) override;
    QCoro::Task<OvraDocument> readDocument(QString documentId, std::optional<QString> sessionToken) override;
    QCoro::Task<OvraDocument> updateDocument(QString documentId, DocumentUpdate update,
                                             std::optional<QString> sessionToken) override;
    QCoro::Task<DeletionResult> deleteDocument(QString documentId,
                                               std::optional<QString> sessionToken) override;
    QCoro::Task<OvraDocument> uploadDocument(CapturedFile file, QString idempotencyKey,
                                             std::optional<QString> sessionToken) override;
    QCoro::Task<QByteArray> originalFile(QString documentId, std::optional<QString> sessionToken,
                                         bool source = false) override;
    QCoro::Task<QByteArray> pagePreview(QString documentId, int page) override;
    QCoro::Task<nlohmann::json> explainDocument(QString documentId, QString idempotencyKey, QString locale,
                                                std::optional<QString> sessionToken) override;
    QCoro::Task<std::optional<nlohmann::json>> storedExplanation(QString documentId, QString locale,
                                                                 std::optional<QString> sessionToken,
                                                                 qint64 version) override;
    QCoro::Task<QList<DocumentFolder>> listFolders(std::optional<QString> sessionToken) override;
    QCoro::Task<DocumentFolder> saveFolder(std::optional<QString> autoCategory,
                                           std::optional<QString> folderId, QString name,
                                           std::optional<QString> sessionToken) override;
    QCoro::Task<void> deleteFolder(QString folderId, std::optional<QString> sessionToken) override;
    QCoro::Task<void> reportClientError(ClientErrorReport report) override;
    void dispose() override;

protected:
    // What a call found when its waits were over.
    struct Turn
    {
        std::shared_ptr<FakeStep> step; // none without a script
        QString userId; // the session's user when the fake's own behaviour runs
        bool scripted() const { return step && step->hasAnswer; }
        template<typename R>
        R answer() const
        {
            return step->template answerAs<R>();
        }
    };

    // Records the call, takes its step, judges the session (withSession), waits, and throws a
    // scripted failure.
    QCoro::Task<Turn> enter(FakeCall call, bool withSession);
    FakeCall makeCall(const QString &operation, std::optional<QString> token, QString argument = {}) const;
    // The user of the session, or "unauthorized", 401.
    virtual QString resolve(const std::optional<QString> &session) const;
    // After a wait: whether the session is still the one the call began with.
    virtual void recheck(const std::optional<QString> &session, const QString &userId) const;
    virtual bool knowsOperation(const QString &operation) const;
    QString newSessionToken();
    SignInResult startSession(const QString &userId);
    FakeAccount &accountOf(const QString &userId);
    FakeDocumentRow &ownedRow(const QString &userId, const QString &documentId);
    OvraDocument storedUpload(const QString &userId, const CapturedFile &file, const QString &idempotencyKey);
    DeletionResult deleteAccountData(const QString &userId);

    Clock &clock;
    std::optional<QString> adopted;

private:
    QList<std::shared_ptr<FakeStep>> steps;
    int lastId = 0;
    int cursorEpoch = 0;
};

// The Supabase backend's side: one live session, made by a code sign-in and replaced by the
// next one; calls are judged before and after their waits, as that backend does; the password
// operations are refused with "registration_unavailable", status 0. Deadlines live in
// deadlineTable (its own hold and failure hooks work as well).
class FakeCodeBackend : public FakeBackend,
                        public PasswordlessBackend,
                        public CategoryCountBackend,
                        public DuplicateBackend,
                        public DeadlineBackend,
                        public ConsentBackend
{
public:
    explicit FakeCodeBackend(Clock &clock);

    // Sign-in codes of addresses without an account make one.
    bool createAccountsOnSignIn = true;
    FakeDeadlineBackend deadlineTable;

    std::optional<QString> liveSession() const { return live; }
    // A stored auth session that restoreSession will find, as a previous run left it.
    SignInResult holdSession(const QString &userId);

    QCoro::Task<void> revokeSession(std::optional<QString> sessionToken) override;
    QCoro::Task<SignInResult> login(QString email, QString password) override;
    QCoro::Task<SignInResult> registerAccount(QString email, QString locale, QString password,
                                              std::optional<QString> termsVersion) override;
    QCoro::Task<SignInResult> registerVerified(QString challenge, QString code, QString email, QString locale,
                                               QString password,
                                               std::optional<QString> termsVersion) override;
    QCoro::Task<QString> requestEmailCode(QString email, QString locale, EmailCodePurpose purpose) override;
    QCoro::Task<void> resetPassword(QString challenge, QString code, QString email,
                                    QString password) override;
    QCoro::Task<DeletionResult> deleteAccount(QString confirmation,
                                              std::optional<QString> sessionToken) override;

    // PasswordlessBackend
    QCoro::Task<std::optional<QString>> restoreSession() override;
    QCoro::Task<void> requestSignInCode(QString email, QString locale) override;
    QCoro::Task<SignInResult> verifySignInCode(QString code, QString email, QString languageCode) override;
    QCoro::Task<void> requestReauthCode(std::optional<QString> sessionToken) override;

    // CategoryCountBackend
    QCoro::Task<CategoryCounts> categoryCounts(std::optional<QString> sessionToken) override;

    // DuplicateBackend
    QCoro::Task<std::optional<DuplicatePair>> duplicatePair(OvraDocument document,
                                                            std::optional<QString> sessionToken) override;
    QCoro::Task<void> keepDuplicate(QString documentId, std::optional<QString> sessionToken) override;

    // DeadlineBackend
    QCoro::Task<QList<Deadline>> listDeadlines(std::optional<QString> sessionToken) override;
    QCoro::Task<Deadline> createDeadline(NewDeadline deadline, std::optional<QString> sessionToken) override;
    QCoro::Task<Deadline> updateDeadline(QString deadlineId, std::optional<QString> sessionToken,
                                         DeadlineUpdate update) override;
    QCoro::Task<void> deleteDeadline(QString deadlineId, std::optional<QString> sessionToken) override;

    // ConsentBackend: a record sets the account's version of that kind; calls are recorded with
    // "kind|locale|version" as their argument.
    QCoro::Task<void> recordConsent(QString kind, QString locale, std::optional<QString> sessionToken,
                                    QString version) override;
    QCoro::Task<void> withdrawConsent(QString kind, std::optional<QString> sessionToken) override;
    QCoro::Task<ConsentSnapshot> freshConsents(std::optional<QString> sessionToken) override;

protected:
    QString resolve(const std::optional<QString> &session) const override;
    void recheck(const std::optional<QString> &session, const QString &userId) const override;
    bool knowsOperation(const QString &operation) const override;

private:
    std::optional<QString> live;
};

// A document record for tests: a PDF in the inbox, created at the given instant.
OvraDocument makeDocument(const QString &id, const QString &title,
                          const QString &category = QStringLiteral("other"),
                          Instant createdAt = Instant::fromUtc(QDate(2026, 11, 1)));

template<typename R>
R FakeStep::answerAs() const
{
    if (const R *value = std::any_cast<R>(&answered)) {
        R copy = *value;
        if constexpr (std::is_same_v<R, DocumentPage>)
            if (pageMarked)
                markIncompleteSearchPage(copy.documents);
        return copy;
    }
    if constexpr (requires {
                      typename R::value_type;
                      R(std::nullopt);
                  }) {
        if (std::any_cast<std::nullopt_t>(&answered))
            return R(std::nullopt);
        if (const auto *value = std::any_cast<typename R::value_type>(&answered))
            return R(*value);
    }
    throw std::logic_error("FakeBackend: the scripted answer of " + operation.toStdString()
                           + " has the wrong type");
}
