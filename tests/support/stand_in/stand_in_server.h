#pragma once

#include "support/stand_in/test_certificate.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

namespace stand_in {

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QString path; // decoded
    QByteArray rawPath; // as sent
    QList<std::pair<QString, QString>> query; // decoded pairs in the order sent
    QByteArray rawQuery;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    std::optional<QString> queryValue(const QString &key) const;
    nlohmann::json json() const; // null when the body is not JSON
    QString bearer() const; // the token after "Bearer "
};

// The request as a stand-in records it: method, raw and decoded path and query, headers, body.
RecordedRequest recordRequest(const QHttpServerRequest &request);

struct Reply
{
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    static Reply json(int status, const nlohmann::json &body);
    static Reply json(const nlohmann::json &body) { return json(200, body); }
};

// What a scripted call does instead of, or before, the normal answer.
struct Fault
{
    std::optional<Reply> reply; // answer this instead of the normal one
    int delayMs = 0; // answer only after this long
    bool drop = false; // close the connection without an answer
    bool silent = false; // keep the connection open and never answer
    // Announce this Content-Length, send the body as it is and close the connection: a length
    // above the body's is an answer cut short, one above a bound an oversized answer.
    std::optional<qint64> announcedLength = std::nullopt;
    qint64 cutAt = -1; // see cutShort
    // Send the answer without Content-Length and end it by closing the connection.
    bool unannounced = false;
    // Instead of the answer's body, this many bytes in chunks without a length, written only as
    // fast as the connection takes them (the stand-in itself holds little of it at a time).
    qint64 streamedBytes = -1;

    static Fault answer(Reply reply)
    {
        Fault fault;
        fault.reply = std::move(reply);
        return fault;
    }
    // The normal answer's first `keep` bytes (at most, and always at least one byte short),
    // announced at its full length.
    static Fault cutShort(qint64 keep);
    // An array nested `depth` levels deep, with a success status.
    static Fault deeplyNested(int depth);
    // Holds the answer: called with the function that sends it, for the test to call when it
    // chooses (after the delay, if any).
    std::function<void(std::function<void()> send)> hold = {};
    // Sends the body gzip-compressed ("Content-Encoding: gzip", announced at the compressed
    // length) whatever the request asked for. gzipKeep >= 0 sends only that many bytes of the
    // stream, as a whole HTTP answer; gzipCorrupt damages the middle of the stream. Both apply
    // to the other codings below too.
    bool gzip = false;
    qint64 gzipKeep = -1;
    bool gzipCorrupt = false;
    // Sends the body in this content coding instead: "gzip", "deflate" (a zlib stream) or "br".
    QByteArray encoding = {};
    // Encodes (gzip, or `encoding` when set) only when the request's Accept-Encoding names the
    // coding, as servers and their proxies do; otherwise the answer goes as it is.
    bool encodeWhenAccepted = false;
    // Instead of the answer: errorStatus with a JSON error body of exactly errorBodyBytes bytes
    // ({"statusCode":..,"error":..,"message":"xxx.."}), made as it is written, so that the
    // stand-in never holds it whole; announced with its length, or else sent in chunks.
    qint64 errorBodyBytes = -1;
    int errorStatus = 500;
    bool errorBodyAnnounced = true;
    // Sends the answer one byte at a time, one every dripMs milliseconds.
    int dripMs = 0;
    // How far a dripping answer has come (shared by the copies of the fault): the length of its
    // head and the bytes written so far, so that a test waits on the bytes, not on the clock.
    struct DripProgress
    {
        qint64 head = -1;
        qint64 written = 0;
    };
    std::shared_ptr<DripProgress> dripProgress = nullptr;
    // The request takes effect, but its answer never leaves: the connection stays open.
    bool lost = false;

    // The normal answer, gzip-compressed and then cut to `keep` bytes of the stream.
    static Fault gzipCut(qint64 keep);
    // The normal answer in this content coding, whatever the request asked for.
    static Fault encoded(QByteArray coding);
    // A success without a body: "Content-Length: 0".
    static Fault emptyBody(QByteArray contentType = "application/octet-stream");
    // A status with a JSON error body of `bytes` bytes (see errorBodyBytes).
    static Fault errorBody(int status, qint64 bytes, bool announced = true);
    // A small gzip body that inflates to `inflated` zero bytes.
    static Fault gzipBomb(qint64 inflated, QByteArray contentType = "application/octet-stream");
    // The normal answer, one byte every `intervalMs` milliseconds.
    static Fault drip(int intervalMs);
};

// The bytes as one gzip stream (RFC 1952).
QByteArray gzipOf(const QByteArray &bytes);
// The bytes in an HTTP content coding: "gzip", "deflate" (zlib, RFC 1950) or "br" (RFC 7932,
// stored uncompressed in meta-blocks); throws std::invalid_argument for any other.
QByteArray encodedOf(const QByteArray &bytes, const QByteArray &coding);

// Faults scripted per call: the next `times` requests whose method (empty: any) and path prefix
// match get the fault.
class FaultScript
{
public:
    void add(const QByteArray &method, const QString &pathPrefix, Fault fault, int times);
    // The fault for this request, used up by it; none when no script matches.
    std::optional<Fault> take(const RecordedRequest &request);

private:
    struct Entry
    {
        QByteArray method;
        QString pathPrefix;
        Fault fault;
        int remaining;
    };
    QList<Entry> entries;
};

// Writes the reply with its length (or the length announced instead, or none at all when
// unannounced: closing the connection then ends the body); no body for HEAD.
void writeReply(QTcpSocket *socket, const QByteArray &method, const Reply &reply,
                std::optional<qint64> announcedLength = std::nullopt, bool unannounced = false);

// Answers a recorded request as its fault says: drops the connection or waits first, and sends
// the fault's reply or else answer()'s. Timers belong to context.
void deliver(QObject *context, QTcpSocket *socket, const RecordedRequest &request, std::optional<Fault> fault,
             std::function<Reply()> answer);

// Handlers of server functions and remote procedures: the request and the user of its access
// token (empty when the caller sent only the publishable key).
using Handler = std::function<Reply(const RecordedRequest &request, const QString &userId)>;

// A check on a row about to be inserted or changed, as a constraint, policy or trigger of the
// database would run it: an answer refuses the write with that answer.
using RowCheck = std::function<std::optional<Reply>(const nlohmann::json &row, const QString &userId)>;

// How a server is set up. Tests take the defaults; the development server keeps its certificate,
// port and objects across runs.
struct ServerSetup
{
    std::optional<TestCertificate> certificate; // a fresh one when none
    quint16 port = 0; // any free port
    QString publishableKey = QStringLiteral("stand-in-publishable-key");
    QString objectDirectory; // empty: objects in memory; else one file per object below it
    bool record = true; // keep every request for requests()
    // Read each request's head first and refuse, before any of its body is read, a request
    // without the key, without an announced length for its body, or announcing more than
    // maxBodyBytes (the development server: nobody can make it hold a huge body).
    bool screenBeforeBody = false;
};

// A local HTTPS stand-in for the hosted backend service: the parts of its authentication, REST,
// storage and server-function interfaces that the client uses, with state in memory. It records
// every request and lets a test script faults per call.
class StandInServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit StandInServer(QObject *parent = nullptr);
    explicit StandInServer(ServerSetup setup, QObject *parent = nullptr);

    QUrl url() const;
    QString publishableKey() const { return key; }

    // ---- hooks
    std::function<QString()> makeCode; // the next e-mail code; none: a predictable counter
    // mayCreateUser: the request would have made an account for an unknown address (a sign-in
    // of the app), not only e-mailed one that exists a code (as before an account's deletion).
    std::function<void(const QString &email, const QString &code, bool mayCreateUser)> codeSent;
    std::function<void(const QString &userId)> userCreated;
    // After a request that may have changed state, before its answer is sent; false answers 500
    // instead (the change could not be kept).
    std::function<bool(const RecordedRequest &request)> changed;
    // Runs on every request with the right key before it reaches a service: an answer refuses it.
    std::function<std::optional<Reply>(const RecordedRequest &request)> screen;
    qint64 maxBodyBytes = -1; // a larger request body is refused with 413; -1: no bound

    // ---- state as JSON, for keeping it across runs: sections "users", "codes", "access",
    // "refresh", "upload_tokens", "objects" and one "table:<name>" per table, each a map from a
    // key to a value. Object bytes are not part of it (they live in the object directory).
    nlohmann::json state(const QStringList &sections) const;
    QStringList sections() const;
    void restoreState(const nlohmann::json &state);
    QList<QSslCertificate> caCertificates() const { return {certificate.ca}; }
    // The same, as clients take them.
    QList<QByteArray> caPem() const { return {certificate.ca.toPem()}; }

    // ---- recording
    void setRecording(bool on) { record = on; }
    const QList<RecordedRequest> &requests() const { return received; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &pathPrefix) const;
    void clearRequests() { received.clear(); }

    // ---- faults: the next `times` requests whose method and path prefix match
    void scriptFault(const QByteArray &method, const QString &pathPrefix, Fault fault, int times = 1);

    // ---- authentication
    // Forgets the user with all its tokens and codes (its rows are the caller's to remove).
    void removeUser(const QString &userId);
    QString createUser(const QString &email, nlohmann::json metadata = nlohmann::json::object());
    nlohmann::json &user(const QString &userId);
    std::optional<QString> userIdByEmail(const QString &email) const;
    // The last code e-mailed to this address.
    std::optional<QString> lastCode(const QString &email) const;
    // Issues a session for the user as the service would after a sign-in: the refresh token.
    QString issueRefreshToken(const QString &userId);
    void expireAccessTokens();
    qint64 accessTokenLifetime = 3600;
    bool signupEnabled = true;
    // Sign-in codes as the hosted service treats them: a code holds for codeLifetimeSecs, and
    // verifyAttempts wrong guesses use it up (the right one is refused after them as well); a new
    // code for the address starts afresh, so that guessing never locks its owner out. -1: no bound.
    qint64 codeLifetimeSecs = -1;
    int verifyAttempts = -1;
    // The code rules' clock, in seconds since the epoch; none: the system's.
    std::function<qint64()> codeClock;
    // Every code sent so far has expired.
    void expireCodes();

    // ---- tables: rows as JSON objects; rows with a "user_id" are visible only to that user. A
    // select item "documents(title,category)" embeds the row of table "documents" whose "id" is
    // the row's "document_id" (the table's name without its final "s", then "_id").
    nlohmann::json &table(const QString &name);
    void setProcedure(const QString &name, Handler handler);
    // A refusal as the REST interface sends it for a database error.
    static Reply databaseError(int status, const QString &code, const QString &message);
    // Two rows of the table may not agree on all these columns (409, code "23505").
    void addUniqueKey(const QString &table, const QStringList &columns);
    // A trigger that refuses a user's row beyond `rows` rows of that user (400, code "P0001",
    // with the message given).
    void setRowLimit(const QString &table, int rows, const QString &message);
    void addRowCheck(const QString &table, RowCheck check);

    // ---- storage
    void putObject(const QString &bucket, const QString &path, const QByteArray &bytes,
                   const QString &contentType = QStringLiteral("application/octet-stream"));
    std::optional<QByteArray> object(const QString &bucket, const QString &path) const;
    QString createSignedUploadToken(const QString &bucket, const QString &path);
    QStringList objectPaths(const QString &bucket, const QString &prefix) const;
    // Removes every object whose path starts with the prefix; answers how many.
    int removeObjects(const QString &bucket, const QString &prefix);
    // What a listing reports of an object; none lists that field as null.
    void setObjectStamps(const QString &bucket, const QString &path, std::optional<QString> id,
                         std::optional<QString> createdAt, std::optional<QString> updatedAt);

    // ---- server functions
    void setFunction(const QString &name, Handler handler);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct StoredObject
    {
        QByteArray bytes; // empty when held in a file
        qint64 size = 0;
        QString contentType;
        QString cacheControl;
        std::optional<QString> id;
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
    };
    struct RowLimit
    {
        int rows;
        QString message;
    };
    struct Session
    {
        QString userId;
        qint64 expiresAt;
    };

    Reply route(const RecordedRequest &request);
    Reply auth(const RecordedRequest &request, const QString &subPath);
    Reply rest(const RecordedRequest &request, const QString &subPath);
    // The refusal of a write of row into table, or none; `replacing` is the index of the row an
    // update changes (excluded from the unique keys), or -1 for an insert.
    std::optional<Reply> refuseWrite(const QString &table, const nlohmann::json &row, const QString &userId,
                                     qsizetype replacing);
    Reply storage(const RecordedRequest &request, const QString &subPath);
    Reply functions(const RecordedRequest &request, const QString &subPath);
    // The user of the request's access token; empty for the publishable key. std::nullopt when
    // the token is neither (expired or unknown).
    std::optional<QString> caller(const RecordedRequest &request) const;
    nlohmann::json sessionFor(const QString &userId);
    qint64 codeNow() const;
    bool codeExpired(const QString &email) const;
    // Counts a wrong guess at the address's code; the last one allowed uses the code up.
    void countWrongGuess(const QString &email);
    // Listens with a server that screens each request's head before its body is read.
    quint16 listenScreened(quint16 port);
    nlohmann::json embedded(const nlohmann::json &row, const QString &item,
                            const std::function<bool(const nlohmann::json &)> &visible);

    // The file of an object in the object directory; empty when the path cannot be one.
    QString objectFile(const QString &bucket, const QString &path) const;
    std::optional<QByteArray> readObject(const QString &bucket, const QString &path,
                                         const StoredObject &stored) const;
    // Keeps the bytes (in a file or in memory); false when the file cannot be written.
    bool keepObject(const QString &bucket, const QString &path, StoredObject &stored,
                    const QByteArray &bytes);

    TestCertificate certificate;
    quint16 port = 0;
    QString key;
    QString objectDirectory;
    bool record = true;
    QList<RecordedRequest> received;
    FaultScript faults;
    QMap<QString, nlohmann::json> users; // id -> user object
    QHash<QString, QString> codes; // email -> code
    QHash<QString, qint64> codeSentAt; // email -> seconds since the epoch
    QHash<QString, int> wrongGuesses; // email -> wrong guesses at its current code
    QHash<QString, Session> accessTokens;
    QHash<QString, QString> refreshTokens; // token -> user id
    QMap<QString, nlohmann::json> tables;
    QHash<QString, Handler> procedures;
    QHash<QString, QList<QStringList>> uniqueKeys;
    QHash<QString, RowLimit> rowLimits;
    QHash<QString, QList<RowCheck>> rowChecks;
    QHash<QString, Handler> functionHandlers;
    QMap<QString, QMap<QString, StoredObject>> buckets;
    QHash<QString, std::pair<QString, QString>> uploadTokens; // token -> (bucket, path)
    int serial = 0;
};

} // namespace stand_in
