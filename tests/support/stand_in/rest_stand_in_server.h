#pragma once

#include "support/stand_in/stand_in_server.h"
#include "support/stand_in/test_certificate.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace stand_in {

// One part of a multipart/form-data body.
struct MultipartField
{
    QByteArray name;
    std::optional<QByteArray> fileName; // as sent, still escaped
    QByteArray contentType;
    QByteArray body;
};

// The parts of a multipart/form-data request; empty when the body is not one.
QList<MultipartField> multipartFields(const RecordedRequest &request);

// A local HTTPS stand-in for the product's own JSON REST API under "/api": accounts with
// passwords and e-mail codes, bearer tokens, documents with their files, folders. State lives
// in memory. Every request is recorded; faults can be scripted per call. Paths are split into
// segments before they are decoded, so an identifier with "/" or "?" stays one segment.
class RestStandInServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit RestStandInServer(QObject *parent = nullptr);

    QUrl origin() const; // https://127.0.0.1:port
    QUrl url() const; // the API base: origin + "/api"
    QList<QSslCertificate> caCertificates() const { return {certificate.ca}; }
    // The same, as clients take them.
    QList<QByteArray> caPem() const { return {certificate.ca.toPem()}; }

    // ---- recording; apiPath is the path below "/api"
    const QList<RecordedRequest> &requests() const { return received; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &apiPath) const;
    void clearRequests() { received.clear(); }

    // ---- faults: the next `times` requests whose method (empty: any) and API path prefix match
    void scriptFault(const QByteArray &method, const QString &apiPathPrefix, Fault fault, int times = 1);
    // A redirect to apiPath on this server.
    Reply redirectTo(const QString &apiPath, int status = 302) const;

    // ---- state
    nlohmann::json capabilities = nlohmann::json::object();
    QString createUser(const QString &email, const QString &password,
                       const QString &locale = QStringLiteral("de"));
    QString issueToken(const QString &userId);
    bool tokenValid(const QString &token) const { return tokens.contains(token); }
    std::optional<QString> userIdByEmail(const QString &email) const;
    QString userLocale(const QString &userId) const;
    std::optional<QString> userTermsVersion(const QString &userId) const;
    QString userPassword(const QString &userId) const;
    // The last code e-mailed to this address.
    std::optional<QString> lastCode(const QString &email) const;

    // A document of the user; the record gets an "id" (kept when given), "created_at" and
    // "version" unless they are set.
    QString addDocument(const QString &userId, nlohmann::json record, QByteArray file = {});
    std::optional<nlohmann::json> document(const QString &id) const;
    QString addFolder(const QString &userId, const QString &name,
                      std::optional<QString> autoCategory = std::nullopt,
                      std::optional<QString> id = std::nullopt);
    std::optional<nlohmann::json> folder(const QString &id) const;

    QByteArray exportArchive = QByteArrayLiteral("PK\x05\x06 stand-in archive");
    // The answer of a deletion of an account or a document: none answers 204 without a body.
    std::optional<nlohmann::json> deletionAnswer;
    int folderLimit = 20;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct User
    {
        QString id;
        QString email;
        QString password;
        QString locale;
        std::optional<QString> termsVersion;
    };
    struct Challenge
    {
        QString email;
        QString code;
        QString purpose;
    };
    struct Stored
    {
        QString owner;
        nlohmann::json record;
        QByteArray file;
    };

    Reply route(const RecordedRequest &request);
    Reply authRoute(const RecordedRequest &request, const QStringList &segments);
    Reply documentsRoute(const RecordedRequest &request, const QStringList &segments, const QString &userId);
    Reply foldersRoute(const RecordedRequest &request, const QStringList &segments, const QString &userId);
    Reply signedIn(const QString &userId);
    nlohmann::json userJson(const User &user) const;
    Stored *ownDocument(const QString &id, const QString &userId);
    Stored *ownFolder(const QString &id, const QString &userId);
    Reply deletion() const;

    TestCertificate certificate;
    quint16 port = 0;
    QList<RecordedRequest> received;
    FaultScript faults;
    QList<User> users;
    QHash<QString, QString> tokens; // token -> user id
    QHash<QString, Challenge> challenges;
    QHash<QString, QString> codes; // email -> last code
    QList<Stored> documents;
    QList<Stored> folders;
    QHash<QString, QString> uploadKeys; // idempotency key -> document id
    int serial = 0;
};

} // namespace stand_in
