#pragma once

#include "models/document.h"
#include "models/email_code_purpose.h"
#include "models/folder.h"
#include "models/user.h"
#include "services/backend/api_failure.h"
#include "services/backend/backend_results.h"
#include "services/capture/captured_file.h"
#include "services/client_error_reporter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <optional>

// The one contract of every exchange with the server. Every operation that talks to the server
// fails with ApiFailure only; programming errors (TypeError, ArgumentError) pass unchanged.
//
// Session tokens: a backend session identifier handed out at sign-in or by restoreSession. A
// sessionToken of std::nullopt stands for the identifier last adopted (adoptSession).
//
// Optional features live in the capability interfaces of optional_backends.h; test for one with
// dynamic_cast and treat the feature as absent when the backend does not implement it.
//
// Parameters are taken by value: the operations are coroutines that outlive their caller's
// arguments.
class VorlindBackend
{
public:
    virtual ~VorlindBackend();

    // The identifier last adopted, or none.
    virtual std::optional<QString> sessionId() const = 0;
    // Later calls without a token use this identifier; none forgets it.
    virtual void adoptSession(std::optional<QString> sessionId) = 0;
    virtual QCoro::Task<void> revokeSession(std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<BackendCapabilities> capabilities() = 0;

    // Password sign-in and sign-up (REST server only; the e-mail code backend refuses them with
    // "registration_unavailable", status 0). "register" is a reserved word in C++, hence
    // registerAccount.
    virtual QCoro::Task<SignInResult> login(QString email, QString password) = 0;
    virtual QCoro::Task<SignInResult> registerAccount(QString email, QString locale, QString password,
                                                      std::optional<QString> termsVersion) = 0;
    virtual QCoro::Task<SignInResult> registerVerified(QString challenge, QString code, QString email,
                                                       QString locale, QString password,
                                                       std::optional<QString> termsVersion) = 0;
    // Answers the challenge text.
    virtual QCoro::Task<QString> requestEmailCode(QString email, QString locale,
                                                  EmailCodePurpose purpose) = 0;
    virtual QCoro::Task<void> resetPassword(QString challenge, QString code, QString email,
                                            QString password) = 0;

    virtual QCoro::Task<OvraUser> readAccount(std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<OvraUser> setLanguage(QString locale, std::optional<QString> sessionToken) = 0;
    // confirmation: the e-mailed code (e-mail code backend) or the password (REST server).
    virtual QCoro::Task<DeletionResult> deleteAccount(QString confirmation,
                                                      std::optional<QString> sessionToken) = 0;
    // One ZIP archive with all data of the account (adopted session).
    virtual QCoro::Task<QByteArray> exportAccount() = 0;

    virtual QCoro::Task<DocumentPage> listDocuments(DocumentQuery query,
                                                    std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<OvraDocument> readDocument(QString documentId,
                                                   std::optional<QString> sessionToken) = 0;
    // Refused with "conflict" when update.version is no longer the stored one.
    virtual QCoro::Task<OvraDocument> updateDocument(QString documentId, DocumentUpdate update,
                                                     std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<DeletionResult> deleteDocument(QString documentId,
                                                       std::optional<QString> sessionToken) = 0;
    // Answers a provisional record in status "processing".
    virtual QCoro::Task<OvraDocument> uploadDocument(CapturedFile file, QString idempotencyKey,
                                                     std::optional<QString> sessionToken) = 0;
    // The stored original, or with source the uploaded source of a converted document.
    virtual QCoro::Task<QByteArray> originalFile(QString documentId, std::optional<QString> sessionToken,
                                                 bool source = false) = 0;
    // JPEG bytes of one server-rendered page, pages from 1 (adopted session).
    virtual QCoro::Task<QByteArray> pagePreview(QString documentId, int page) = 0;

    // An object with "summary" (string), "actions" (array) and "deadline_quotes" (array).
    virtual QCoro::Task<nlohmann::json> explainDocument(QString documentId, QString idempotencyKey,
                                                        QString locale,
                                                        std::optional<QString> sessionToken) = 0;
    // The explanation stored for exactly this document version and language, or none.
    virtual QCoro::Task<std::optional<nlohmann::json>> storedExplanation(QString documentId, QString locale,
                                                                         std::optional<QString> sessionToken,
                                                                         qint64 version) = 0;

    virtual QCoro::Task<QList<DocumentFolder>> listFolders(std::optional<QString> sessionToken) = 0;
    // folderId none creates a folder.
    virtual QCoro::Task<DocumentFolder> saveFolder(std::optional<QString> autoCategory,
                                                   std::optional<QString> folderId, QString name,
                                                   std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<void> deleteFolder(QString folderId, std::optional<QString> sessionToken) = 0;

    virtual QCoro::Task<void> reportClientError(ClientErrorReport report) = 0;

    // Releases the network client.
    virtual void dispose() = 0;
};
