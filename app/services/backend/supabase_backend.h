#pragma once

#include "platform/async/async_mutex.h"
#include "platform/async/for_owner.h"
#include "platform/async/guarded.h"
#include "platform/supabase/client.h"
#include "services/backend/optional_backends.h"
#include "services/backend/supabase_backend_failures.h"
#include "services/backend/vorlind_backend.h"

#include <QHash>
#include <QObject>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Obtains a captcha token: site key, address of the captcha page, time-out.
using CaptchaTokenFunction =
    std::function<QCoro::Task<QString>(QString siteKey, QString baseUrl, std::chrono::milliseconds timeout)>;

// Values of the build that the backend needs besides the client.
struct SupabaseBackendSettings
{
    QString reviewEmail; // the store-review account; empty: none
    QString captchaSiteKey;
    QString captchaBaseUrl;
    QString customerTermsVersion; // terms versions of the customer terms are judged against it
};

namespace supabase_backend_detail {

// A step's failure on its way through forOwner. The backend answers every failure of its steps
// itself (as an ApiFailure), so one that comes when the backend went goes with it; a backend
// still there gets the failure as it was.
class StepFailure final : public ExpectedFailure
{
public:
    explicit StepFailure(std::exception_ptr cause) : cause(std::move(cause)) {}
    std::exception_ptr cause;
};

template<typename T>
QCoro::Task<T> failingAsExpected(QCoro::Task<T> step)
{
    std::exception_ptr cause;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
            co_return;
        } else {
            T value = co_await std::move(step);
            co_return value;
        }
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        cause = std::current_exception();
    }
    throw StepFailure(std::move(cause));
}

} // namespace supabase_backend_detail

// The backend over the hosted service. Every operation runs inside a guard that turns every
// failure into ApiFailure, and under the session rule: the token (or the adopted identifier) must
// be this backend's live session, checked again after every wait for the server.
class SupabaseBackend : public QObject,
                        public VorlindBackend,
                        public DuplicateBackend,
                        public DeadlineBackend,
                        public ConsentBackend,
                        public ProfilePhotoBackend,
                        public PasswordlessBackend,
                        public CategoryCountBackend,
                        public PartedExportBackend,
                        public ResumableUploadBackend
{
    Q_OBJECT
public:
    // The client is not owned; its authentication part holds and persists the session.
    SupabaseBackend(platform::supabase::Client *client, CaptchaTokenFunction captchaToken,
                    SupabaseBackendSettings settings, QObject *parent = nullptr);

    static bool isReviewEmail(const QString &email, const QString &reviewEmail);
    // Whether the address is this backend's store-review account.
    bool isReviewAddress(const QString &email) const { return isReviewEmail(email, settings.reviewEmail); }

    std::optional<QString> sessionId() const override { return adoptedSessionId; }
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

    // ConsentBackend. Writes of the terms and health records read, change and write one map of
    // the user metadata, so they run one after another.
    QCoro::Task<void> recordConsent(QString kind, QString locale, std::optional<QString> sessionToken,
                                    QString version) override;
    QCoro::Task<void> withdrawConsent(QString kind, std::optional<QString> sessionToken) override;
    QCoro::Task<ConsentSnapshot> freshConsents(std::optional<QString> sessionToken) override;

    // ProfilePhotoBackend
    QCoro::Task<QByteArray> loadProfilePhoto(std::optional<QString> sessionToken) override;
    QCoro::Task<std::optional<QString>> profilePhotoStamp(std::optional<QString> sessionToken) override;
    QCoro::Task<void> saveProfilePhoto(QByteArray jpegBytes, std::optional<QString> sessionToken) override;
    QCoro::Task<void> deleteProfilePhoto(std::optional<QString> sessionToken) override;

    // The present instant (consent records, deadlines marked done, the photo's cache nonce);
    // injectable for tests.
    std::function<Instant()> now = [] { return Instant::fromDateTime(QDateTime::currentDateTimeUtc()); };

    // PasswordlessBackend
    QCoro::Task<std::optional<QString>> restoreSession() override;
    QCoro::Task<void> requestSignInCode(QString email, QString locale) override;
    QCoro::Task<SignInResult> verifySignInCode(QString code, QString email, QString languageCode) override;
    QCoro::Task<void> requestReauthCode(std::optional<QString> sessionToken) override;

    // CategoryCountBackend
    QCoro::Task<CategoryCounts> categoryCounts(std::optional<QString> sessionToken) override;

    // PartedExportBackend
    QCoro::AsyncGenerator<ExportPart> exportAccountParts() override;

    // Step of the wait between repeated completions of an upload; injectable for tests.
    std::chrono::milliseconds completionRetryStep{600};

    // ResumableUploadBackend: every change of an upload's state is written there before the next
    // step, and a send whose state is not in memory looks there first.
    void keepUploadStatesIn(std::shared_ptr<UploadStateKeeper> keeper) override
    {
        uploadStateKeeper = std::move(keeper);
    }

private:
    struct SessionPair
    {
        QString sessionId;
        QString userId;
    };
    struct UploadState
    {
        QString userId;
        QString documentId;
        QString path;
        QString token;
        bool uploaded = false;
        bool completeAttempted = false;
    };

    SessionPair resolve(const std::optional<QString> &token) const;
    // Throws unauthorized (401) unless pair is still this backend's signed-in session.
    void checkSession(const SessionPair &pair) const;
    // checkSession as a function for work that waits elsewhere: it ends that work (OwnerGone)
    // once this backend went.
    std::function<void()> sessionCheck(SessionPair pair);
    // Awaits step for this backend: the work ends (OwnerGone) when the backend went during the
    // wait, however the step ended.
    template<typename T>
    QCoro::Task<T> forBackend(QCoro::Task<T> step)
    {
        QCoro::Task<T> owned = forOwner(this, supabase_backend_detail::failingAsExpected(std::move(step)));
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(owned);
                co_return;
            } else {
                T value = co_await std::move(owned);
                co_return value;
            }
        } catch (const supabase_backend_detail::StepFailure &failure) {
            std::rethrow_exception(failure.cause);
        }
    }
    // Awaits step through forBackend, then checks pair: fails as unauthorized (401) when the
    // session ended meanwhile.
    template<typename T>
    QCoro::Task<T> checked(SessionPair pair, QCoro::Task<T> step)
    {
        QCoro::Task<T> owned = forBackend(std::move(step));
        if constexpr (std::is_void_v<T>) {
            co_await std::move(owned);
            checkSession(pair);
        } else {
            T value = co_await std::move(owned);
            checkSession(pair);
            co_return value;
        }
    }
    QString newSessionId() const;

    // What a signed-in operation runs with: the backend and the session the operation began in.
    struct Session
    {
        SupabaseBackend *backend;
        SessionPair pair;

        // Throws unauthorized (401) unless the session the operation began in is still signed in.
        void check() const { backend->checkSession(pair); }
        // Awaits step through checked(): the work ends with the backend, the session is checked.
        template<typename T>
        QCoro::Task<T> after(QCoro::Task<T> step) const
        {
            return backend->checked(pair, std::move(step));
        }
    };

    // Whatever escapes an operation becomes ApiFailure; hook reads database errors first.
    static auto apiFailures(DatabaseHook hook = {})
    {
        return [hook](std::exception_ptr error) { rethrowAsApiFailure(std::move(error), hook); };
    }

    // The frame of every signed-in operation: resolves sessionToken to its session (no token: the
    // adopted one), runs body with it and turns every failure into ApiFailure. The arguments
    // are copied into the frame, so nothing the caller holds needs to outlive the call.
    template<typename R, typename... Params, typename... Args>
    QCoro::Task<R> signedIn(std::optional<QString> sessionToken,
                            QCoro::Task<R> (SupabaseBackend::*body)(Session, Params...), Args &&...args)
    {
        return signedInWith({}, std::move(sessionToken), body, std::forward<Args>(args)...);
    }
    template<typename R, typename... Params, typename... Args>
    QCoro::Task<R> signedInWith(DatabaseHook hook, std::optional<QString> sessionToken,
                                QCoro::Task<R> (SupabaseBackend::*body)(Session, Params...), Args &&...args)
    {
        return guarded(inSession<R, Params...>(std::move(sessionToken), body,
                                               Params(std::forward<Args>(args))...),
                       apiFailures(std::move(hook)));
    }
    // A coroutine, so that a refused session is thrown where the operation is awaited.
    template<typename R, typename... Params>
    QCoro::Task<R> inSession(std::optional<QString> sessionToken,
                             QCoro::Task<R> (SupabaseBackend::*body)(Session, Params...),
                             std::type_identity_t<Params>... args)
    {
        Session session{this, resolve(sessionToken)};
        QCoro::Task<R> run = (this->*body)(std::move(session), std::move(args)...);
        if constexpr (std::is_void_v<R>) {
            co_await std::move(run);
        } else {
            R result = co_await std::move(run);
            co_return result;
        }
    }

    QCoro::Task<void> requestReauthCodeInSession(Session session);
    QCoro::Task<OvraUser> readAccountInSession(Session session);
    QCoro::Task<OvraUser> setLanguageInSession(Session session, QString locale);
    QCoro::Task<DeletionResult> deleteAccountInSession(Session session, QString confirmation);
    QCoro::Task<DocumentPage> listDocumentsInSession(Session session, DocumentQuery query);
    QCoro::Task<OvraDocument> readDocumentInSession(Session session, QString documentId);
    QCoro::Task<OvraDocument> updateDocumentInSession(Session session, QString documentId,
                                                      DocumentUpdate update);
    QCoro::Task<DeletionResult> deleteDocumentInSession(Session session, QString documentId);
    QCoro::Task<nlohmann::json> explainDocumentInSession(Session session, QString documentId,
                                                         QString idempotencyKey, QString locale);
    QCoro::Task<std::optional<nlohmann::json>> storedExplanationInSession(Session session, QString documentId,
                                                                          QString locale, qint64 version);
    QCoro::Task<CategoryCounts> categoryCountsInSession(Session session);
    QCoro::Task<QList<DocumentFolder>> listFoldersInSession(Session session);
    QCoro::Task<DocumentFolder> saveFolderInSession(Session session, std::optional<QString> autoCategory,
                                                    std::optional<QString> folderId, QString name);
    QCoro::Task<void> deleteFolderInSession(Session session, QString folderId);
    QCoro::Task<void> recordConsentInSession(Session session, QString kind, nlohmann::json record);
    QCoro::Task<void> withdrawConsentInSession(Session session, QString kind);
    QCoro::Task<ConsentSnapshot> freshConsentsInSession(Session session);
    QCoro::Task<QList<Deadline>> listDeadlinesInSession(Session session);
    QCoro::Task<Deadline> createDeadlineInSession(Session session, NewDeadline deadline);
    QCoro::Task<Deadline> updateDeadlineInSession(Session session, QString deadlineId, DeadlineUpdate update);
    QCoro::Task<void> deleteDeadlineInSession(Session session, QString deadlineId);
    QCoro::Task<std::optional<DuplicatePair>> duplicatePairInSession(Session session, OvraDocument document);
    QCoro::Task<void> keepDuplicateInSession(Session session, QString documentId);
    QCoro::Task<QByteArray> loadProfilePhotoInSession(Session session);
    QCoro::Task<std::optional<QString>> profilePhotoStampInSession(Session session);
    QCoro::Task<void> saveProfilePhotoInSession(Session session, QByteArray jpegBytes);
    QCoro::Task<void> deleteProfilePhotoInSession(Session session);
    QCoro::Task<void> requestSignInCodeUnguarded(QString email, QString locale);
    QCoro::Task<void> reportClientErrorUnguarded(ClientErrorReport report);
    QCoro::Task<QByteArray> downloadDocumentObjectInSession(Session session, QString documentId, QString name,
                                                            qint64 maxBytes);
    QCoro::Task<QByteArray> exportAccountInSession(Session session);

    // A server function call; its failures already mapped.
    QCoro::Task<nlohmann::json> invoke(QString name, nlohmann::json body,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                       QList<std::pair<QByteArray, QByteArray>> headers = {});
    QCoro::Task<void> signOutClient();
    QCoro::Task<std::optional<QString>> captcha();
    QCoro::Task<platform::supabase::AuthSession> reviewSignIn(QString code);
    QCoro::Task<OvraUser> readUser(QString userId, QString email);
    QCoro::Task<std::optional<QString>> aiConsentInForce(QString userId);
    QCoro::Task<void> writeConsentRecord(QString kind, nlohmann::json record, SessionPair pair);
    QCoro::Task<SignInResult> verifyBody(QString code, QString email, QString languageCode);
    QCoro::Task<OvraDocument> readDocumentBody(QString documentId, SessionPair pair);
    QCoro::Task<OvraDocument> uploadBody(CapturedFile file, QString idempotencyKey,
                                         std::optional<QString> sessionToken);
    QCoro::Task<void> complete(QString idempotencyKey, SessionPair pair);
    // The device's copies of upload states; their failures only cost the resumption.
    QCoro::Task<std::optional<UploadState>> recallUploadState(QString userId, QString key);
    QCoro::Task<void> keepUploadState(QString key, UploadState state);
    QCoro::Task<void> forgetUploadState(QString userId, QString key);
    QCoro::Task<QByteArray> downloadDocumentObject(QString documentId, QString name, qint64 maxBytes);

    platform::supabase::Client *client;
    CaptchaTokenFunction captchaToken;
    SupabaseBackendSettings settings;
    std::optional<QString> liveSessionId;
    std::optional<QString> adoptedSessionId;
    QHash<QString, UploadState> uploadStates;
    std::shared_ptr<UploadStateKeeper> uploadStateKeeper;
    // One metadata write at a time, first come first served.
    // Without a context: a turn whose backend went still resumes, and forOwner ends it there.
    AsyncMutex consentWrites;
};

// Turns a document row into the record: blank titles fall back to the original name, and
// "match" stands in for a missing "search_match".
OvraDocument documentFromRow(const nlohmann::json &row);

// Consent rules of the authentication user's metadata. The version recorded for a kind
// ("terms", "health", "ai") under "consents", or none.
std::optional<QString> consentVersionOf(const nlohmann::json &metadata, const char *kind);
// The terms version that counts as accepted, judged against the build's customer terms version,
// or none.
std::optional<QString> termsVersionOf(const nlohmann::json &metadata, const QString &customerTermsVersion);
