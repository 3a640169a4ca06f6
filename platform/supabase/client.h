#pragma once

#include "platform/supabase/errors.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/session_storage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A thin client of the hosted backend service over its public HTTP interfaces: authentication
// (/auth/v1), the REST query interface (/rest/v1), storage (/storage/v1) and server functions
// (/functions/v1).
namespace platform::supabase {

struct ClientOptions
{
    QUrl projectUrl; // https origin of the project
    QString publishableKey;
    SessionStorage *sessionStorage = nullptr; // not owned; none keeps the session in memory only
    bool autoRefreshToken = true;
    QString functionsRegion = QStringLiteral("eu-central-1");
    // Trusted in addition to the system's CA certificates (the local test server), in PEM.
    QList<QByteArray> extraCaCertificates;
    // Seconds since the epoch; injected so that token expiry can be tested in virtual time.
    std::function<qint64()> clock;
    // The timers of the requests' time-outs; none: QTimer.
    StartTimer startTimer;
    // Every request but a server function's ends after this long; transfers of storage objects
    // after this long without progress.
    std::chrono::milliseconds requestTimeout{30'000};
    // Transfers of storage objects end after this long in all: a server that keeps a transfer
    // barely moving must not hold it for hours.
    std::chrono::milliseconds transferTimeout{180'000};
    // The longest JSON answer taken (rows, a procedure's or function's answer, the user).
    qint64 maxJsonBytes = 8 * 1024 * 1024;
};

// JSON nested deeper than this is refused while it is parsed: copying, printing and comparing
// values recurse.
inline constexpr int maxJsonDepth = 256;
// The parsed text, or null when it is empty, not JSON or nested deeper than maxJsonDepth.
nlohmann::json parseJsonBounded(const QByteArray &text);
// The parsed text; none when it is not JSON or nested deeper than maxJsonDepth.
std::optional<nlohmann::json> parseJsonWithin(const QByteArray &text);

struct AuthUser
{
    QString id;
    std::optional<QString> email;
    std::optional<QString> emailConfirmedAt; // as the service wrote it
    std::optional<QString> lastSignInAt;
    nlohmann::json userMetadata = nlohmann::json::object();
    nlohmann::json raw = nlohmann::json::object();

    // Throws AuthError (InvalidTokenResponse) when the object has no "id".
    static AuthUser fromJson(const nlohmann::json &json);
};

struct AuthSession
{
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresAt = 0; // seconds since the epoch
    AuthUser user;

    nlohmann::json toJson() const;
    // none when the value is not a session
    static std::optional<AuthSession> fromJson(const nlohmann::json &json, qint64 now);
};

class Client;

class AuthClient : public QObject
{
    Q_OBJECT
public:
    // Reads the stored session and takes it up; one that has expired is refreshed first, one the
    // service refuses is removed. Errors of the store or the network leave the client signed out
    // or with the stored session, never fail.
    QCoro::Task<void> initialize();

    std::optional<AuthSession> currentSession() const { return session; }
    std::optional<AuthUser> currentUser() const;

    // POST /otp: e-mails a one-time code.
    QCoro::Task<void> signInWithOtp(QString email, bool createUser, nlohmann::json data,
                                    std::optional<QString> captchaToken);
    // POST /verify (type "email"): the session it answers becomes the current one; none when the
    // answer carries no session.
    QCoro::Task<std::optional<AuthSession>> verifyOtp(QString email, QString token);
    // Takes up the session that this refresh token gives.
    QCoro::Task<AuthSession> setSessionFromRefreshToken(QString refreshToken);
    QCoro::Task<AuthSession> refreshSession();
    // GET /user with the current session.
    QCoro::Task<AuthUser> getUser();
    // PUT /user {"data": data}: merges data into the user metadata.
    QCoro::Task<AuthUser> updateUserData(nlohmann::json data);
    // Ends the session of this device (scope "local") and forgets it locally whatever the
    // service answers; the service's refusal is reported after that.
    QCoro::Task<void> signOut();

    // The access token of the current session, refreshed first when it expires within a minute.
    // Throws AuthError (SessionMissing) without a session.
    QCoro::Task<QString> validAccessToken();

Q_SIGNALS:
    void sessionChanged();
    void refreshFinished();

private:
    friend class Client;
    explicit AuthClient(Client *client);

    QCoro::Task<AuthSession> grantRefresh(QString refreshToken);
    QCoro::Task<AuthSession> exchangeRefresh(QString refreshToken);
    QCoro::Task<nlohmann::json> call(QByteArray verb, QString path, nlohmann::json body,
                                     std::optional<QString> bearer);
    QCoro::Task<void> adopt(std::optional<AuthSession> next);
    void tick();

    Client *owner;
    std::optional<AuthSession> session;
    bool refreshing = false;
    QTimer refreshTicker;
};

// One request on a table of the REST query interface. Filter values are percent-encoded so that
// they cannot add parameters; values inside an "or" list are quoted as well.
class Query
{
public:
    struct Condition
    {
        QString column;
        QString op; // "eq", "neq", "is"
        QString value;
    };

    Query &select(QString columns);
    Query &eq(QString column, QString value);
    Query &neq(QString column, QString value);
    Query &is(QString column, QString value); // "null", "true" or "false"
    Query &anyOf(QList<Condition> conditions); // or=(...)
    Query &order(QString column, bool ascending, bool nullsFirst);
    Query &offset(qint64 rows);
    Query &limit(qint64 rows);

    // GET: the rows as a JSON array.
    QCoro::Task<nlohmann::json> get();
    // GET: the first row, or none.
    QCoro::Task<std::optional<nlohmann::json>> maybeSingle();
    // HEAD with an exact count: the count from Content-Range.
    QCoro::Task<qint64> count();
    // PATCH/POST/DELETE answering the rows they touched (Prefer: return=representation).
    QCoro::Task<nlohmann::json> update(nlohmann::json values);
    QCoro::Task<nlohmann::json> insert(nlohmann::json values);
    QCoro::Task<nlohmann::json> remove();

private:
    friend class Client;
    Query(Client *client, QString table);
    QByteArray queryString() const;
    QCoro::Task<HttpResponse> run(const char *verb, QByteArray body, QList<QByteArray> prefer);

    Client *owner;
    QString table;
    QList<std::pair<QString, QString>> params; // already in filter form, not yet encoded
    QList<QString> orders;
};

class StorageClient
{
public:
    // GET /object/{bucket}/{path}; a cache nonce is sent as a query so no cached copy answers.
    // An object longer than maxBytes fails with ResponseTooLargeError as soon as that shows.
    QCoro::Task<QByteArray> download(QString bucket, QString path,
                                     std::optional<QString> cacheNonce = std::nullopt,
                                     qint64 maxBytes = 16 * 1024 * 1024);
    // PUT /object/upload/sign/{bucket}/{path}?token=...; never overwrites.
    QCoro::Task<void> uploadToSignedUrl(QString bucket, QString path, QString token, QByteArray bytes,
                                        QString contentType, QString cacheControlSeconds);
    // POST /object/{bucket}/{path} with x-upsert.
    QCoro::Task<void> upload(QString bucket, QString path, QByteArray bytes, QString contentType,
                             QString cacheControlSeconds, bool upsert);
    // POST /object/list/{bucket}: the entries under prefix.
    QCoro::Task<nlohmann::json> list(QString bucket, QString prefix, int limit = 100, int offset = 0);
    // DELETE /object/{bucket}: the removed objects.
    QCoro::Task<nlohmann::json> remove(QString bucket, QStringList paths);

private:
    friend class Client;
    explicit StorageClient(Client *client) : owner(client) {}
    QCoro::Task<HttpResponse> run(QByteArray verb, QByteArray path, QByteArray body,
                                  QList<std::pair<QByteArray, QByteArray>> headers, qint64 maxBytes);
    Client *owner;
};

class FunctionsClient
{
public:
    // POST /functions/v1/{name} with a JSON body. The answer when it is a JSON object, else an
    // empty object. Throws FunctionsError, or TimeoutError ("Funktion " and the name) after
    // aborting the request when timeout runs out.
    QCoro::Task<nlohmann::json> invoke(QString name, nlohmann::json body,
                                       QList<std::pair<QByteArray, QByteArray>> headers,
                                       std::chrono::milliseconds timeout);

private:
    friend class Client;
    explicit FunctionsClient(Client *client) : owner(client) {}
    Client *owner;
};

class Client : public QObject
{
    Q_OBJECT
public:
    explicit Client(ClientOptions options, QObject *parent = nullptr);
    ~Client() override;

    AuthClient &auth() { return *authClient; }
    Query from(QString table);
    // POST /rest/v1/rpc/{name}: the procedure's answer.
    QCoro::Task<nlohmann::json> rpc(QString name, nlohmann::json params);
    StorageClient &storage() { return storageClient; }
    FunctionsClient &functions() { return functionsClient; }

    // Aborts what is in flight and refuses further requests.
    void dispose();
    // Disposes and ends the network connections too; for a client that outlives the application.
    void release();

    const ClientOptions &options() const { return opts; }
    qint64 now() const;

private:
    friend class AuthClient;
    friend class Query;
    friend class StorageClient;
    friend class FunctionsClient;

    HttpRequest request(const QByteArray &pathAndQuery) const;
    // The bounds of a JSON request.
    TransferLimits jsonLimits() const;
    // Authorization for data requests: the session's access token, else the publishable key.
    QCoro::Task<QByteArray> bearer();

    ClientOptions opts;
    HttpTransport transport;
    std::unique_ptr<AuthClient> authClient;
    StorageClient storageClient;
    FunctionsClient functionsClient;
};

} // namespace platform::supabase
