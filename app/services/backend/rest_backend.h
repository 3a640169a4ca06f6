#pragma once

#include "services/backend/api_client.h"
#include "services/backend/vorlind_backend.h"

#include <memory>

// The backend over the product's own JSON REST API. The session is the server's bearer token,
// which the server judges; this backend keeps no session rule of its own. It implements none of
// the optional capability interfaces.
class RestBackend : public VorlindBackend
{
public:
    explicit RestBackend(std::unique_ptr<ApiClient> client);
    ~RestBackend() override;

    ApiClient &apiClient() { return *client; }

    std::optional<QString> sessionId() const override { return client->sessionToken(); }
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
    // Sent with the adopted token; this server has no separate source file.
    QCoro::Task<QByteArray> originalFile(QString documentId, std::optional<QString> sessionToken,
                                         bool source = false) override;
    QCoro::Task<QByteArray> pagePreview(QString documentId, int page) override;
    QCoro::Task<nlohmann::json> explainDocument(QString documentId, QString idempotencyKey, QString locale,
                                                std::optional<QString> sessionToken) override;
    // Always none: this server keeps no explanations for the client.
    QCoro::Task<std::optional<nlohmann::json>> storedExplanation(QString documentId, QString locale,
                                                                 std::optional<QString> sessionToken,
                                                                 qint64 version) override;

    QCoro::Task<QList<DocumentFolder>> listFolders(std::optional<QString> sessionToken) override;
    QCoro::Task<DocumentFolder> saveFolder(std::optional<QString> autoCategory,
                                           std::optional<QString> folderId, QString name,
                                           std::optional<QString> sessionToken) override;
    QCoro::Task<void> deleteFolder(QString folderId, std::optional<QString> sessionToken) override;

    // Nothing is sent to this server.
    QCoro::Task<void> reportClientError(ClientErrorReport report) override;
    void dispose() override;

    // The answer of a deletion: empty for a finished one, {"status":"pending"} with an optional
    // 32-digit hexadecimal "reference" for a queued one; anything else is "generic_error".
    static DeletionResult deletionFrom(const nlohmann::json &answer);

private:
    std::unique_ptr<ApiClient> client;
};
