/*
 * Emulates a Supabase-style service on a local HTTPS port: sign-in, table queries, object storage
 * and server functions, with its state in memory and object bytes optionally on disk. A request is
 * recorded, matched against the scripted faults and passed to deliver, which runs route only when
 * the fault leaves the real answer in play. route checks the publishable key and picks the service
 * by path prefix; the services use caller to turn the bearer token into a user. With screening on,
 * a RequestGate reads each request's head beside the HTTP server and can refuse it before its body
 * is taken in. state and restoreState turn the contents into JSON and back.
 */
#include "support/stand_in/stand_in_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <zlib.h>

namespace stand_in {

using nlohmann::json;

namespace {

// UTC with a fixed number of digits, so comparing two of these texts as strings also compares them
// in time; an order on "created_at" relies on that.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A method outside the list becomes "UNKNOWN", which equals none of the names the routes compare
// with, so it ends in their refusals. A fault scripted with an empty method still matches it.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

// Gives the body only. The status is repeated inside it, so the caller passes the same number to
// Reply::json as well.
json authError(int status, const char *code, const char *message)
{
    return json{{"code", status}, {"error_code", code}, {"msg", message}};
}

Reply storageError(const char *statusCode, const char *error, const char *message)
{
    // The storage service answers most refusals with HTTP 400 and names the real status in
    // its body.
    return Reply::json(400, json{{"statusCode", statusCode}, {"error", error}, {"message", message}});
}

Reply restError(int status, const char *code, const QString &message)
{
    return Reply::json(status, json{{"code", code},
                                    {"message", message.toStdString()},
                                    {"details", nullptr},
                                    {"hint", nullptr}});
}

// Makes the folders from root down to folder that are missing, each for its owner only.
bool makeOwnerFolders(const QString &root, const QString &folder)
{
    // The folders are made one at a time because the permissions are given to each mkdir call.
    // With root "/data" and folder "/data/docs/u1" the relative path is "docs/u1", so "/data/docs"
    // is made first and "/data/docs/u1" second. A folder that already exists is left as it is, and
    // the first failure ends the walk with false.
    QString path = root;
    if (!QDir().mkpath(root))
        return false;
    for (const QString &segment :
         QDir(root).relativeFilePath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + segment;
        if (!QFileInfo(path).isDir()
            && !QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return false;
    }
    return true;
}

// Filter values arrive as text, so cells are compared as text too. A string is taken without
// quotes and other values as their JSON form: the number 3 becomes "3" and true becomes "true".
// "eq.3" therefore matches both the number 3 and the string "3".
QString cellText(const json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(value.dump());
}

struct Condition
{
    QString column;
    QString op;
    QString value;
};

// A column the row does not have counts as null. As in SQL, null is neither equal nor unequal to a
// value: "neq.done" leaves out a row without that column, and only "is.null" finds it. An operator
// other than eq, neq and is throws, which route answers with 400; that happens only once a row is
// actually tested.
bool matches(const json &row, const Condition &condition)
{
    const json cell = row.contains(condition.column.toStdString()) ? row[condition.column.toStdString()]
                                                                   : json(nullptr);
    if (condition.op == QLatin1String("eq"))
        return !cell.is_null() && cellText(cell) == condition.value;
    if (condition.op == QLatin1String("neq"))
        return !cell.is_null() && cellText(cell) != condition.value;
    if (condition.op == QLatin1String("is")) {
        if (condition.value == QLatin1String("null"))
            return cell.is_null();
        if (condition.value == QLatin1String("true"))
            return cell.is_boolean() && cell.get<bool>();
        if (condition.value == QLatin1String("false"))
            return cell.is_boolean() && !cell.get<bool>();
        return false;
    }
    throw std::invalid_argument("operator " + condition.op.toStdString());
}

// "column.op.value" with an optional quoted value inside an or=(...) list.
Condition parseListCondition(const QString &part)
{
    // Only the first two dots separate, so the value may contain dots of its own: "price.eq.1.5"
    // gives the column "price", the operator "eq" and the value "1.5". With fewer than two dots
    // the condition is malformed.
    const int first = part.indexOf(QLatin1Char('.'));
    const int second = part.indexOf(QLatin1Char('.'), first + 1);
    if (first < 0 || second < 0)
        throw std::invalid_argument("malformed or condition");
    Condition condition{part.left(first), part.mid(first + 1, second - first - 1), part.mid(second + 1)};
    QString &value = condition.value;
    if (value.startsWith(QLatin1Char('"'))) {
        if (value.size() < 2 || !value.endsWith(QLatin1Char('"')))
            throw std::invalid_argument("unterminated quoted value");
        QString unquoted;
        // Walks between the outer quotes. A backslash is dropped and the character after it is
        // taken as it stands, so the text "a\"b" within quotes becomes a"b. The bound in the check
        // keeps the closing quote from being taken as an escaped character.
        for (int i = 1; i < value.size() - 1; ++i) {
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size() - 1)
                ++i;
            unquoted += value[i];
        }
        value = unquoted;
    }
    return condition;
}

// Splits at commas outside quotes, so (a.eq."x,y",b.is.null) gives two conditions and not three.
// An empty list "()" still hands one empty text to parseListCondition, which throws.
QList<Condition> parseOrList(const QString &list)
{
    if (!list.startsWith(QLatin1Char('(')) || !list.endsWith(QLatin1Char(')')))
        throw std::invalid_argument("or list without parentheses");
    const QString inner = list.mid(1, list.size() - 2);
    QList<Condition> conditions;
    QString current;
    bool quoted = false;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // An escaped character is copied together with its backslash: an escaped quote must not
        // switch the quoted state here, and parseListCondition needs the backslash to undo the
        // escape afterwards.
        if (quoted && c == QLatin1Char('\\') && i + 1 < inner.size()) {
            current += c;
            current += inner[++i];
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            conditions.append(parseListCondition(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (quoted)
        throw std::invalid_argument("unterminated quoted value");
    conditions.append(parseListCondition(current));
    return conditions;
}

// The items of a select list; an embedded resource "name(a,b)" stays one item.
QStringList splitSelect(const QString &list)
{
    // Commas split only at depth 0: "id,folders(id,name)" gives "id" and "folders(id,name)". The
    // text after the last comma is always appended, so an empty list gives one empty item.
    QStringList items;
    QString current;
    int depth = 0;
    for (const QChar c : list) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            items.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    items.append(current);
    return items;
}

} // namespace

// ------------------------------------------------------------------------------ value types

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // Header names are compared without regard to case, and the first match wins. An absent header
    // and an empty one both give an empty value.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<QString> RecordedRequest::queryValue(const QString &key) const
{
    // Keys were decoded by recordRequest and must match exactly. The first pair with the key wins;
    // an absent key gives nullopt, while a key sent without a value gives an empty string.
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

// Never throws for a bad body: an empty or unparsable one becomes null, the same as a literal
// null. Callers therefore test is_object or is_array before they look inside.
json RecordedRequest::json() const
{
    if (body.isEmpty())
        return nullptr;
    // The type is spelled with its namespace because inside this member the bare name json means
    // the method itself.
    nlohmann::json parsed =
        nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
}

QString RecordedRequest::bearer() const
{
    // The scheme must be spelled exactly "Bearer " (seven characters, hence the 7). With another
    // scheme or no header at all the result is an empty string.
    const QByteArray value = header("Authorization");
    return value.startsWith("Bearer ") ? QString::fromUtf8(value.mid(7)) : QString();
}

Reply Reply::json(int status, const nlohmann::json &body)
{
    return Reply{status, QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json"}}};
}

// ---------------------------------------------------------------------------------- server

StandInServer::StandInServer(QObject *parent) : StandInServer(ServerSetup{}, parent) {}

// A port of 0 in the setup lets the system choose a free one; the port actually opened is kept,
// and url is built from it. A member port of 0 after this means that listening failed, which is
// thrown so that no half-started server is handed out.
StandInServer::StandInServer(ServerSetup setup, QObject *parent)
    : QAbstractHttpServer(parent),
      certificate(setup.certificate ? *setup.certificate : TestCertificate::generate()),
      key(setup.publishableKey), objectDirectory(setup.objectDirectory), record(setup.record)
{
    if (setup.screenBeforeBody) {
        port = listenScreened(setup.port);
    } else {
        // The certificate is set before listening, so that the port is opened with TLS. The
        // screened way sets up TLS on a server of its own in listenScreened.
        sslSetup(certificate.server, certificate.serverKey);
        port = listen(QHostAddress::LocalHost, setup.port);
    }
    if (port == 0)
        throw std::runtime_error("stand-in server: cannot listen");
}

QUrl StandInServer::url() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
}

// An empty method matches every method, and the prefix is compared with the decoded path. The
// result holds copies, so it stays usable after the log has been cleared.
QList<RecordedRequest> StandInServer::requestsTo(const QByteArray &method, const QString &pathPrefix) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : received) {
        if ((method.isEmpty() || request.method == method) && request.path.startsWith(pathPrefix))
            found.append(request);
    }
    return found;
}

void StandInServer::scriptFault(const QByteArray &method, const QString &pathPrefix, Fault fault, int times)
{
    faults.add(method, pathPrefix, std::move(fault), times);
}

// Takes everything needed out of the request by value, since the answer may be made long after the
// HTTP server has finished with its request object. The encoded path and query are kept beside the
// decoded ones, for tests that care how something was escaped.
RecordedRequest recordRequest(const QHttpServerRequest &request)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    recorded.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    recorded.path = QString::fromUtf8(QByteArray::fromPercentEncoding(recorded.rawPath));
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    if (!recorded.rawQuery.isEmpty()) {
        // The query is split before it is decoded, so an escaped separator stays part of its
        // value: "a=x%26y" is one pair with the value "x&y". Only the first "=" separates, and a
        // key without one gets an empty value. A "+" stays a plus sign.
        for (const QByteArray &pair : recorded.rawQuery.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            const QByteArray key = eq < 0 ? pair : pair.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            recorded.query.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                                   QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
        }
    }
    for (const auto &[key, value] : request.headers())
        recorded.headers.append({key, value});
    recorded.body = request.body();
    return recorded;
}

void FaultScript::add(const QByteArray &method, const QString &pathPrefix, Fault fault, int times)
{
    entries.append({method, pathPrefix, std::move(fault), times});
}

// Entries are tried in the order they were added, and each match uses up one of its turns. With
// one fault scripted for two calls and then another for the same prefix, the first two requests
// get the first fault and the third gets the second. Spent entries stay in the list with nothing
// remaining and are passed over.
std::optional<Fault> FaultScript::take(const RecordedRequest &request)
{
    for (Entry &entry : entries) {
        if (entry.remaining > 0 && (entry.method.isEmpty() || entry.method == request.method)
            && request.path.startsWith(entry.pathPrefix)) {
            --entry.remaining;
            return entry.fault;
        }
    }
    return std::nullopt;
}

// Breaks the HTTP transfer itself: deliver announces the full body length, sends only the first
// `keep` bytes and closes.
Fault Fault::cutShort(qint64 keep)
{
    Fault fault;
    fault.cutAt = keep;
    return fault;
}

// Here `keep` counts compressed bytes, and the shortened size is what gets announced. The HTTP
// transfer thus looks complete while the gzip stream inside it ends early, the opposite of
// cutShort.
Fault Fault::gzipCut(qint64 keep)
{
    Fault fault;
    fault.gzip = true;
    fault.gzipKeep = keep;
    return fault;
}

Fault Fault::encoded(QByteArray coding)
{
    Fault fault;
    fault.encoding = std::move(coding);
    return fault;
}

Fault Fault::emptyBody(QByteArray contentType)
{
    return answer(Reply{200, {}, {{"Content-Type", std::move(contentType)}}});
}

// The body is not built here. deliver makes it piece by piece while sending, so a very large size
// costs no matching memory. `announced` chooses between a Content-Length and chunked transfer.
Fault Fault::errorBody(int status, qint64 bytes, bool announced)
{
    Fault fault;
    fault.errorStatus = status;
    fault.errorBodyBytes = bytes;
    fault.errorBodyAnnounced = announced;
    return fault;
}

// The body is compressed when the fault is made, so the inflated size is needed in memory for that
// moment and only the compressed form is kept. Zeros shrink about a thousandfold with deflate. The
// Content-Encoding header is set here because a ready reply does not ask deliver to encode it.
Fault Fault::gzipBomb(qint64 inflated, QByteArray contentType)
{
    return answer(Reply{200,
                        gzipOf(QByteArray(inflated, '\0')),
                        {{"Content-Type", contentType}, {"Content-Encoding", "gzip"}}});
}

// The progress object is shared, so a test that keeps its copy of the fault sees the counters move
// while the server works with another copy. If the fault is scripted for several calls, they all
// report into the same object.
Fault Fault::drip(int intervalMs)
{
    Fault fault;
    fault.dripMs = intervalMs;
    fault.dripProgress = std::make_shared<DripProgress>();
    return fault;
}

namespace {

// windowBits as zlib takes them: 15 a zlib stream, 15 + 16 a gzip stream.
QByteArray zlibCompressed(const QByteArray &bytes, int windowBits)
{
    // Compresses in a single call: deflateBound gives an output size that is enough for the whole
    // input with Z_FINISH, so a result other than Z_STREAM_END is an error. The output is cut to
    // the bytes really written, and the stream is released before the result is judged, so the
    // throw leaks nothing.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    // zlib's input pointer is not const although deflate only reads from it, hence the cast.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

// A brotli stream of the bytes in uncompressed meta-blocks of at most 64 KiB: a window of 16
// bits, then per block ISLAST 0, four nibbles of MLEN - 1, ISUNCOMPRESSED 1 and the bytes at the
// next byte boundary, then an empty last block.
QByteArray brotliStored(const QByteArray &bytes)
{
    // Worked through for five bytes: the header takes 1 + 1 + 2 + 16 + 1 = 21 bits, with 4 as the
    // length field, and fills three bytes, 40 00 10 in hex. The five bytes follow unchanged, and
    // the closing two bits make a last byte 03. Empty input skips the loop and gives the single
    // byte 06.
    QByteArray out;
    int bit = 0; // bits used of the last byte of out
    // Bits go in from the lowest upwards, both in the value and in the byte. A new zero byte is
    // added whenever the last one is full, so only set bits need writing.
    const auto put = [&out, &bit](quint32 value, int count) {
        for (int i = 0; i < count; ++i) {
            if (bit == 0)
                out.append('\0');
            if ((value >> i) & 1u)
                out[out.size() - 1] = char(uchar(out.back()) | (1u << bit));
            bit = (bit + 1) % 8;
        }
    };
    put(0, 1); // WBITS 16
    // 65536 is the largest block whose length minus one still fits the four nibbles written below.
    constexpr qsizetype block = 65536;
    for (qsizetype at = 0; at < bytes.size(); at += block) {
        const qsizetype length = std::min(block, bytes.size() - at);
        put(0, 1); // ISLAST
        put(0, 2); // MNIBBLES: four
        put(quint32(length - 1), 16);
        put(1, 1); // ISUNCOMPRESSED
        // Forgetting the bit position pads the header to a byte boundary with the zeros already
        // there. The raw bytes can then be appended whole, and the next put starts a fresh byte.
        bit = 0;
        out.append(bytes.constData() + at, length);
    }
    put(1, 1); // ISLAST
    put(1, 1); // ISLASTEMPTY
    return out;
}

} // namespace

QByteArray gzipOf(const QByteArray &bytes)
{
    return zlibCompressed(bytes, 15 + 16);
}

// A coding other than these three is a mistake in the test's script and throws. "deflate" means a
// zlib stream in HTTP, not bare deflate data.
QByteArray encodedOf(const QByteArray &bytes, const QByteArray &coding)
{
    if (coding == "gzip")
        return gzipOf(bytes);
    if (coding == "deflate")
        return zlibCompressed(bytes, 15);
    if (coding == "br")
        return brotliStored(bytes);
    throw std::invalid_argument("unknown content coding");
}

Fault Fault::deeplyNested(int depth)
{
    // The result is valid JSON, only deep: a depth of 3 gives "[[[]]]".
    QByteArray body(depth, '[');
    body += QByteArray(depth, ']');
    return answer(Reply{200, body, {{"Content-Type", "application/json"}}});
}

namespace {

// The one place where an answer's bytes are laid out. announcedLength can replace the true length,
// so that a fault may promise more or less than it sends. With unannounced there is no length at
// all: the client learns the end of the body only from the connection closing, so the caller has
// to close it after writing.
QByteArray replyBytes(const QByteArray &method, const Reply &reply, std::optional<qint64> announcedLength,
                      bool unannounced)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stand-in\r\n";
    for (const auto &[key, value] : reply.headers)
        out += key + ": " + value + "\r\n";
    const QByteArray body = method == "HEAD" ? QByteArray() : reply.body;
    if (unannounced)
        out += "Connection: close\r\n\r\n";
    else
        out += "Content-Length: " + QByteArray::number(announcedLength.value_or(body.size())) + "\r\n\r\n";
    out += body;
    return out;
}

// Writes the bytes one at a time, one every intervalMs, for as long as the socket lives.
void dripBytes(QTcpSocket *socket, QByteArray bytes, int intervalMs,
               std::shared_ptr<Fault::DripProgress> progress)
{
    // The timer is a child of the socket and dies with it, so no tick can reach a deleted socket.
    auto *timer = new QTimer(socket);
    // The position sits behind a shared pointer because the lambda's own captures are constant
    // from one tick to the next.
    auto at = std::make_shared<qsizetype>(0);
    if (progress) {
        // `head` is the size of the status line and headers including the blank line, and
        // `written` counts from the first byte of the answer. Body bytes have started to arrive
        // once written is greater than head.
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        progress->head = end < 0 ? bytes.size() : end + 4;
        progress->written = 0;
    }
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, at, progress] {
        if (*at >= bytes.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(bytes.constData() + *at, 1);
        ++*at;
        if (progress)
            progress->written = *at;
    });
    timer->start(intervalMs);
}

constexpr qint64 streamChunkBytes = 64 * 1024;

// The bytes [offset, offset + size) of a body that is made as it is written.
using BodySlice = std::function<QByteArray(qint64 offset, qint64 size)>;

// The answer's status and headers, then `total` bytes of the body, in chunks or announced with
// their length: each piece written once the socket has taken most of the one before.
void streamBody(QTcpSocket *socket, const Reply &reply, qint64 total, bool announced, BodySlice slice)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stand-in\r\n";
    for (const auto &[key, value] : reply.headers)
        head += key + ": " + value + "\r\n";
    // The connection is announced as closing in both forms, since the pump disconnects after the
    // last piece.
    socket->write(head
                  + (announced ? "Content-Length: " + QByteArray::number(total) + "\r\n"
                               : QByteArray("Transfer-Encoding: chunked\r\n"))
                  + "Connection: close\r\n\r\n");
    // Bytes still to be sent, shared by the copies of the pump that are connected below. Once it
    // reaches 0 the pump sets it to -1, so that a later signal neither writes the end mark again
    // nor closes twice.
    auto left = std::make_shared<qint64>(total);
    QPointer<QTcpSocket> target(socket);
    auto pump = [target, left, total, announced, slice = std::move(slice)] {
        if (!target || target->state() != QAbstractSocket::ConnectedState)
            return;
        const auto *tls = qobject_cast<QSslSocket *>(target.data());
        // On a TLS socket, written data waits first as plain bytes and then as encrypted ones.
        // Counting only the first would make the queue look empty while the encrypted side keeps
        // growing.
        const auto pending = [&] {
            return target->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
        };
        // Stops filling once 128 KiB are waiting, so the memory used does not depend on the size
        // of the body. For a total of 100000 the slices asked for are offset 0 with 65536 bytes
        // and offset 65536 with 34464.
        while (*left > 0 && pending() < 2 * streamChunkBytes) {
            const qint64 size = std::min(*left, streamChunkBytes);
            const QByteArray piece = slice(total - *left, size);
            if (announced)
                target->write(piece);
            else
                target->write(QByteArray::number(size, 16) + "\r\n" + piece + "\r\n");
            *left -= size;
        }
        if (*left == 0) {
            *left = -1;
            if (!announced)
                target->write("0\r\n\r\n");
            target->disconnectFromHost();
        }
    };
    // Each batch of bytes leaving the socket calls the pump again. On TLS the encrypted side has
    // its own signal, which is needed because its queue counts towards the limit too.
    QObject::connect(socket, &QIODevice::bytesWritten, socket, pump);
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, pump);
    // The first call has to be made by hand, so that the body does not depend on a signal from
    // writing the head.
    pump();
}

} // namespace

void writeReply(QTcpSocket *socket, const QByteArray &method, const Reply &reply,
                std::optional<qint64> announcedLength, bool unannounced)
{
    socket->write(replyBytes(method, reply, announcedLength, unannounced));
}

// Applies one fault, or none, to one answer. drop, silent and lost are settled first, because they
// never write a reply. What is left becomes `respond`, which runs at once, after a delay, or when
// a hold releases it. `answer` is what carries the request out, so whether and when it is called
// decides whether and when the server's state changes.
void deliver(QObject *context, QTcpSocket *socket, const RecordedRequest &request, std::optional<Fault> fault,
             std::function<Reply()> answer)
{
    QPointer<QTcpSocket> target(socket);
    // The connection is cut without the request being carried out. Even with no delay the cut
    // comes from the event loop and not from inside the HTTP server's call.
    if (fault && fault->drop) {
        QTimer::singleShot(fault->delayMs, context, [target] {
            if (target)
                target->abort();
        });
        return;
    }
    // Nothing is written and the connection stays open, so the client is left to its own timeout;
    // the request has no effect.
    if (fault && fault->silent)
        return;
    // The request is carried out but its reply is thrown away. A client that repeats it then meets
    // the state its first try has already changed, which is how retries of writes can be tested.
    if (fault && fault->lost) {
        answer();
        return;
    }
    const QByteArray method = request.method;
    const QByteArray acceptEncoding = request.header("Accept-Encoding");
    // Captures by value, because with a delay or a hold this runs after deliver has returned. If
    // the socket is gone by then, the answer is not made either, and the request leaves the state
    // untouched.
    auto respond = [target, method, acceptEncoding, fault, answer = std::move(answer)] {
        if (!target)
            return;
        if (fault && fault->errorBodyBytes >= 0) {
            const QByteArray prefix = "{\"statusCode\":\"" + QByteArray::number(fault->errorStatus)
                                      + "\",\"error\":\"Stand-in\",\"message\":\"";
            const QByteArray suffix = "\"}";
            // The body never gets smaller than its JSON frame. With status 500 the prefix has 50
            // bytes and the suffix 2, so a size of 0 still sends 52 bytes, and a size of 1000 has
            // 948 filler characters in the message.
            const qint64 total = std::max<qint64>(fault->errorBodyBytes, prefix.size() + suffix.size());
            // Works out each byte from its position in the whole body, so a slice may begin or end
            // anywhere, even inside the prefix or suffix.
            const BodySlice slice = [prefix, suffix, total](qint64 offset, qint64 size) {
                QByteArray piece(size, 'x');
                for (qint64 i = 0; i < size; ++i) {
                    const qint64 at = offset + i;
                    if (at < prefix.size())
                        piece[i] = prefix[at];
                    else if (at >= total - suffix.size())
                        piece[i] = suffix[at - (total - suffix.size())];
                }
                return piece;
            };
            streamBody(target, Reply{fault->errorStatus, {}, {{"Content-Type", "application/json"}}}, total,
                       fault->errorBodyAnnounced, slice);
            return;
        }
        // A scripted reply takes the place of the real one, and the request is then not carried
        // out.
        Reply reply = fault && fault->reply ? *fault->reply : answer();
        const QByteArray coding = !fault ? QByteArray() : !fault->encoding.isEmpty() ? fault->encoding
                                                      : fault->gzip               ? QByteArray("gzip")
                                                                                  : QByteArray();
        // As a server negotiates: the codings the request accepts, without their weights.
        bool accepted = false;
        for (const QByteArray &item : acceptEncoding.split(','))
            accepted = accepted || item.split(';').first().trimmed().toLower() == coding;
        // A coding that is set implies a fault, which is why the fault can be used below without
        // another check. When encodeWhenAccepted is set, a client that did not list the coding
        // gets the plain body.
        if (!coding.isEmpty() && (!fault->encodeWhenAccepted || accepted)) {
            reply.body = encodedOf(reply.body, coding);
            // Flips bits in eight bytes around the middle: of 100 bytes, those at 46 to 53. The
            // length stays the same, so the fault shows only when the body is decoded.
            if (fault->gzipCorrupt && reply.body.size() > 24)
                for (qsizetype i = reply.body.size() / 2 - 4; i < reply.body.size() / 2 + 4; ++i)
                    reply.body[i] = char(reply.body[i] ^ 0x5a);
            // Cut after encoding and before the reply is written, so the announced length is that
            // of the shortened body.
            if (fault->gzipKeep >= 0)
                reply.body.truncate(fault->gzipKeep);
            reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", coding));
        }
        // These ways of sending exclude each other, and the first that is set wins. Encoding has
        // already happened, so a compressed body can still be dripped or cut short. The streamed
        // form takes only the status and headers of the reply and replaces its body with filler.
        if (fault && fault->streamedBytes >= 0) {
            streamBody(target, reply, fault->streamedBytes, false,
                       [](qint64, qint64 size) { return QByteArray(size, 'x'); });
        } else if (fault && fault->dripMs > 0) {
            dripBytes(target, replyBytes(method, reply, std::nullopt, false), fault->dripMs,
                      fault->dripProgress);
        } else if (fault && fault->cutAt >= 0) {
            // At least one byte short, even of an empty answer.
            const qint64 full = std::max<qint64>(reply.body.size(), 1);
            reply.body.truncate(std::min<qint64>(fault->cutAt, full - 1));
            writeReply(target, method, reply, full);
            target->disconnectFromHost();
        } else if (fault && fault->announcedLength) {
            writeReply(target, method, reply, *fault->announcedLength);
            target->disconnectFromHost();
        } else if (fault && fault->unannounced) {
            writeReply(target, method, reply, std::nullopt, true);
            target->disconnectFromHost();
        } else {
            writeReply(target, method, reply);
        }
    };
    // The hold gets a function that sends the answer, and the test calls it when it wants the
    // answer to go out. With a delay as well, the hold is handed that function only after the
    // delay has passed.
    if (fault && fault->hold) {
        auto hold = fault->hold;
        auto send = [respond] { respond(); };
        if (fault->delayMs > 0)
            QTimer::singleShot(fault->delayMs, context, [hold, send] { hold(send); });
        else
            hold(send);
    } else if (fault && fault->delayMs > 0) {
        QTimer::singleShot(fault->delayMs, context, respond);
    } else {
        respond();
    }
}

// handleRequest returns true for every request, so it leaves nothing unhandled for this; the base
// class requires the override.
void StandInServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeReply(socket, "GET", Reply{404, {}, {}});
}

// The request is recorded before the fault is chosen, so a dropped or silent call shows up in the
// log too. One request takes at most one fault. The lambda keeps its own copy of the request,
// since deliver may call it later.
bool StandInServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded = recordRequest(request);
    if (record)
        received.append(recorded);
    deliver(this, socket, recorded, faults.take(recorded), [this, recorded] {
        // Checked before route, so a body that is too large changes nothing. A negative
        // maxBodyBytes switches the limit off; a body of exactly the limit still passes.
        if (maxBodyBytes >= 0 && recorded.body.size() > maxBodyBytes)
            return Reply::json(413, json{{"code", "payload_too_large"},
                                         {"message", "The request body is too large"}});
        Reply reply = route(recorded);
        // Only what the answer confirms is kept: a refused write has changed nothing.
        if (changed && recorded.method != "GET" && recorded.method != "HEAD" && reply.status < 300
            && !changed(recorded))
            return Reply::json(500, json{{"code", "state_not_saved"},
                                         {"message", "The change could not be saved"}});
        return reply;
    });
    return true;
}

// The key comes first, then the optional screen, and only then a service. The numbers given to mid
// are the lengths of the prefixes, so "/auth/v1/otp" reaches auth as "otp".
Reply StandInServer::route(const RecordedRequest &request)
{
    if (request.header("apikey") != publishableKey().toUtf8())
        return Reply::json(401, json{{"message", "No API key found in request"}});
    if (screen) {
        if (std::optional<Reply> refused = screen(request))
            return *refused;
    }
    // The query parsers and the JSON access report bad input by throwing. Catching it here turns
    // that into a 400 with the exception's text, and the server goes on.
    try {
        const QString &path = request.path;
        if (path.startsWith(QLatin1String("/auth/v1/")))
            return auth(request, path.mid(9));
        if (path.startsWith(QLatin1String("/rest/v1/")))
            return rest(request, path.mid(9));
        if (path.startsWith(QLatin1String("/storage/v1/")))
            return storage(request, path.mid(12));
        if (path.startsWith(QLatin1String("/functions/v1/")))
            return functions(request, path.mid(14));
    } catch (const std::exception &error) {
        return Reply::json(400, json{{"message", error.what()}});
    }
    return Reply{404, {}, {}};
}

// Has three results, and callers must tell them apart: nullopt for an unknown or expired token, an
// empty string for the publishable key alone, which means nobody is signed in, and otherwise the
// user's id. A token is no longer valid in the very second it expires.
std::optional<QString> StandInServer::caller(const RecordedRequest &request) const
{
    const QString token = request.bearer();
    if (token == publishableKey())
        return QString();
    const auto it = accessTokens.find(token);
    if (it == accessTokens.end() || it->expiresAt <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return it->userId;
}

// ---------------------------------------------------------------------------- auth service

QString StandInServer::createUser(const QString &email, json metadata)
{
    // Does not look for another user with the same address; auth does that before it calls this.
    // Metadata that is not an object becomes an empty one, so later merges can rely on its type.
    // The address counts as unconfirmed until a code has been verified.
    const QString id = newId();
    users[id] = json{{"id", id.toStdString()},
                     {"aud", "authenticated"},
                     {"email", email.toStdString()},
                     {"email_confirmed_at", nullptr},
                     {"last_sign_in_at", nullptr},
                     {"created_at", nowText().toStdString()},
                     {"user_metadata", metadata.is_object() ? metadata : json::object()}};
    return id;
}

json &StandInServer::user(const QString &userId)
{
    // Throws for an unknown id, where the index operator would quietly create an empty user. The
    // reference points into the stored user and ends with it.
    auto it = users.find(userId);
    if (it == users.end())
        throw std::invalid_argument("no such user");
    return *it;
}

std::optional<QString> StandInServer::userIdByEmail(const QString &email) const
{
    // Goes through the users one by one and compares the address exactly, including upper and
    // lower case. The check for a string covers users restored or edited without an address.
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        if ((*it)["email"].is_string() && QString::fromStdString((*it)["email"].get<std::string>()) == email)
            return it.key();
    }
    return std::nullopt;
}

std::optional<QString> StandInServer::lastCode(const QString &email) const
{
    const auto it = codes.find(email);
    if (it == codes.end())
        return std::nullopt;
    return *it;
}

// Tokens add up: issuing one leaves the user's earlier ones valid, as with several devices signed
// in.
QString StandInServer::issueRefreshToken(const QString &userId)
{
    const QString token = QStringLiteral("rt-") + newId();
    refreshTokens.insert(token, userId);
    return token;
}

void StandInServer::expireAccessTokens()
{
    // The tokens stay in the table with an expiry of 0, which caller refuses. Refresh tokens are
    // not touched, so a client can get itself a new session.
    for (Session &session : accessTokens)
        session.expiresAt = 0;
}

// Makes a new pair of tokens and leaves the user's other sessions as they are. The user is copied
// into the answer as it is now, so changes meant to show up there have to be made first.
json StandInServer::sessionFor(const QString &userId)
{
    const QString access = QStringLiteral("at-") + newId();
    const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + accessTokenLifetime;
    accessTokens.insert(access, Session{userId, expiresAt});
    const QString refresh = issueRefreshToken(userId);
    return json{{"access_token", access.toStdString()},   {"token_type", "bearer"},
                {"expires_in", accessTokenLifetime},      {"expires_at", expiresAt},
                {"refresh_token", refresh.toStdString()}, {"user", users[userId]}};
}

Reply StandInServer::auth(const RecordedRequest &request, const QString &subPath)
{
    const json body = request.json();
    // A missing field, a field that is not a string and a body that is not an object all give an
    // empty string, so the branches below need only one check.
    auto bodyText = [&body](const char *key) {
        return body.is_object() && body.contains(key) && body[key].is_string()
                   ? QString::fromStdString(body[key].get<std::string>())
                   : QString();
    };
    // A code for an unknown address also signs that address up, unless the request forbids it with
    // create_user or the server has signups switched off. Both refusals come before anything is
    // stored.
    if (subPath == QLatin1String("otp") && request.method == "POST") {
        const QString email = bodyText("email");
        if (email.isEmpty() || !email.contains(QLatin1Char('@')))
            return Reply::json(400, authError(400, "email_address_invalid", "Email address is invalid"));
        std::optional<QString> id = userIdByEmail(email);
        // Reading with a default needs an object, and the body is one here: otherwise no address
        // would have been found above.
        const bool create = body.value("create_user", true);
        if (!id && !create)
            return Reply::json(422, authError(422, "otp_disabled", "Signups not allowed for otp"));
        if (!id && !signupEnabled)
            return Reply::json(422, authError(422, "signup_disabled", "Signups not allowed"));
        if (!id) {
            id = createUser(email, body.contains("data") ? body["data"] : json::object());
            if (userCreated)
                userCreated(*id);
        }
        // Built-in codes can be foretold and have six digits: the first is 100000 + 7919 = 107919,
        // the second 115838. The remainder stays below 900000, so 999999 is never exceeded.
        const QString code = makeCode ? makeCode() : QString::number(100000 + (++serial * 7919) % 900000);
        codes.insert(email, code);
        codeSentAt.insert(email, codeNow());
        // A new code replaces the old one and gets its own time and a full set of attempts.
        wrongGuesses.remove(email);
        if (codeSent)
            codeSent(email, code, create);
        return Reply::json(200, json::object());
    }
    if (subPath == QLatin1String("verify") && request.method == "POST") {
        const QString email = bodyText("email");
        const std::optional<QString> id = userIdByEmail(email);
        // Whether a code exists is asked separately, because the lookup gives an empty string for
        // an absent one, which would equal a request without a token. Each failure gets the same
        // answer, so the client cannot tell a wrong code from an expired one or an unknown
        // address.
        if (!id || !codes.contains(email) || codeExpired(email) || codes.value(email) != bodyText("token")) {
            countWrongGuess(email);
            return Reply::json(403, authError(403, "otp_expired", "Token has expired or is invalid"));
        }
        // A code works once: it is gone before the session is made.
        codes.remove(email);
        codeSentAt.remove(email);
        wrongGuesses.remove(email);
        // The stamps are set before sessionFor copies the user into its answer. The time of
        // confirmation is set only the first time, the time of signing in each time.
        json &account = users[*id];
        if (account["email_confirmed_at"].is_null())
            account["email_confirmed_at"] = nowText().toStdString();
        account["last_sign_in_at"] = nowText().toStdString();
        return Reply::json(200, sessionFor(*id));
    }
    if (subPath == QLatin1String("token") && request.method == "POST") {
        if (request.queryValue(QStringLiteral("grant_type")) != QStringLiteral("refresh_token"))
            return Reply::json(400, authError(400, "unsupported_grant_type", "unsupported"));
        const QString token = bodyText("refresh_token");
        const auto it = refreshTokens.find(token);
        if (it == refreshTokens.end())
            return Reply::json(400, authError(400, "refresh_token_not_found",
                                              "Invalid Refresh Token: Refresh Token Not Found"));
        // The id is copied before the entry it comes from is erased. A refresh token works once:
        // the answer brings its successor, and a second use of the old one gets
        // refresh_token_not_found.
        const QString userId = *it;
        refreshTokens.erase(it);
        return Reply::json(200, sessionFor(userId));
    }
    if (subPath == QLatin1String("user")) {
        const std::optional<QString> userId = caller(request);
        // The empty id of the publishable key is refused as well, since there is no user behind it
        // to show or change.
        if (!userId || userId->isEmpty())
            return Reply::json(403, authError(403, "bad_jwt", "invalid JWT"));
        json &account = users[*userId];
        if (request.method == "PUT" && body.is_object() && body.contains("data")
            && body["data"].is_object()) {
            // Merges at the top level: keys that were sent replace the stored ones, the others
            // stay, and a null is stored as null rather than removing its key.
            for (auto it = body["data"].begin(); it != body["data"].end(); ++it)
                account["user_metadata"][it.key()] = it.value();
        }
        return Reply::json(200, account);
    }
    if (subPath == QLatin1String("logout") && request.method == "POST") {
        if (!caller(request) || caller(request)->isEmpty())
            return Reply::json(403, authError(403, "bad_jwt", "invalid JWT"));
        // Ends just the access token the request carried; other tokens of the user stay.
        accessTokens.remove(request.bearer());
        return Reply{204, {}, {}};
    }
    return Reply::json(404, authError(404, "not_found", "no such endpoint"));
}

// ------------------------------------------------------------------------------ REST queries

json &StandInServer::table(const QString &name)
{
    // A table comes into being when it is first named, so an unknown one reads as empty and not as
    // an error, and a test can fill it before the first request.
    auto it = tables.find(name);
    if (it == tables.end())
        it = tables.insert(name, json::array());
    return *it;
}

void StandInServer::setProcedure(const QString &name, Handler handler)
{
    procedures.insert(name, std::move(handler));
}

Reply StandInServer::databaseError(int status, const QString &code, const QString &message)
{
    return restError(status, code.toUtf8().constData(), message);
}

void StandInServer::addUniqueKey(const QString &table, const QStringList &columns)
{
    // The columns of one call form one key together; separate calls add separate keys.
    uniqueKeys[table].append(columns);
}

void StandInServer::setRowLimit(const QString &table, int rows, const QString &message)
{
    rowLimits.insert(table, RowLimit{rows, message});
}

void StandInServer::addRowCheck(const QString &table, RowCheck check)
{
    rowChecks[table].append(std::move(check));
}

// Judges one row before it is written. `replacing` is the index of the row an update will
// overwrite, or -1 for an insert. Unique keys are tested first, then the row limit, then the
// table's own checks, and the first refusal is the answer.
std::optional<Reply> StandInServer::refuseWrite(const QString &tableName, const json &row,
                                                const QString &userId, qsizetype replacing)
{
    const json &rows = table(tableName);
    for (const QStringList &key : uniqueKeys.value(tableName)) {
        for (size_t i = 0; i < rows.size(); ++i) {
            // The row being replaced still holds its old values, and an update that leaves the key
            // alone would otherwise collide with itself.
            if (qsizetype(i) == replacing)
                continue;
            // Two rows collide only when every column of the key is equal and none is null, so
            // rows without a value never clash. For the key user_id and name of a table "folders"
            // the message names "folders_user_id_name_key".
            bool same = true;
            for (const QString &column : key) {
                const std::string name = column.toStdString();
                const json mine = row.contains(name) ? row[name] : json(nullptr);
                const json theirs = rows[i].contains(name) ? rows[i][name] : json(nullptr);
                same = same && !mine.is_null() && mine == theirs;
            }
            if (same)
                return restError(409, "23505",
                                 QStringLiteral(
                                     "duplicate key value violates unique constraint \"%1_%2_key\"")
                                     .arg(tableName, key.join(QLatin1Char('_'))));
        }
    }
    const auto limit = rowLimits.constFind(tableName);
    // The limit counts rows with the same user_id and holds for inserts only, because an update
    // adds none. With a limit of 20, the twentieth row goes in and the next is refused.
    if (limit != rowLimits.constEnd() && replacing < 0) {
        int owned = 0;
        for (const json &existing : rows)
            owned += existing.contains("user_id") && row.contains("user_id")
                     && existing["user_id"] == row["user_id"];
        if (owned >= limit->rows)
            return restError(400, "P0001", limit->message);
    }
    for (const RowCheck &check : rowChecks.value(tableName)) {
        if (std::optional<Reply> refused = check(row, userId))
            return refused;
    }
    return std::nullopt;
}

json StandInServer::embedded(const json &row, const QString &item,
                             const std::function<bool(const json &)> &visible)
{
    // For "folders(id,name)" the bracket is at 7, and the size of 16 less 7 and 2 leaves the 7
    // characters "id,name". The name loses a trailing "s" and gains "_id", so the row's
    // "folder_id" is looked up as "id" in "folders".
    const int open = item.indexOf(QLatin1Char('('));
    const QString name = item.left(open);
    const QStringList columns = splitSelect(item.mid(open + 1, item.size() - open - 2));
    const std::string key = (name.endsWith(QLatin1Char('s')) ? name.chopped(1) : name).toStdString() + "_id";
    if (!row.contains(key) || row[key].is_null())
        return nullptr;
    for (const json &candidate : table(name)) {
        // A row the caller may not see is passed over, and the result is null just as for one that
        // does not exist.
        if (!candidate.contains("id") || candidate["id"] != row[key] || !visible(candidate))
            continue;
        json out = json::object();
        for (const QString &column : columns) {
            const std::string field = column.toStdString();
            out[field] = candidate.contains(field) ? candidate[field] : json(nullptr);
        }
        return out;
    }
    return nullptr;
}

// Answers one table request in stages: the query is parsed into conditions, order and page, then
// POST inserts, and the other methods work on the rows the conditions select. Visibility is
// applied throughout, so rows of other users can be neither read nor changed.
Reply StandInServer::rest(const RecordedRequest &request, const QString &subPath)
{
    const std::optional<QString> userId = caller(request);
    if (!userId)
        return restError(401, "PGRST301", QStringLiteral("JWT expired"));
    if (subPath.startsWith(QLatin1String("rpc/"))) {
        const auto handler = procedures.find(subPath.mid(4));
        if (handler == procedures.end() || request.method != "POST")
            return restError(404, "PGRST202", QStringLiteral("Could not find the function"));
        // The procedure gets the user id as caller found it, which is empty for a request with
        // only the publishable key; it has to decide for itself what that means.
        return (*handler)(request, *userId);
    }
    if (subPath.contains(QLatin1Char('/')))
        return restError(404, "PGRST125", QStringLiteral("Invalid path"));

    json &rows = table(subPath);
    QList<Condition> conditions;
    QList<QList<Condition>> alternatives;
    QStringList columns;
    QStringList orders;
    qint64 offset = 0;
    qint64 limit = -1;
    // Names that are not reserved are columns to filter by: "status=eq.open" becomes the column
    // "status", the operator "eq" and the value "open". A value without a dot is refused with 400.
    for (const auto &[key, value] : request.query) {
        if (key == QLatin1String("select")) {
            columns = splitSelect(value);
        } else if (key == QLatin1String("order")) {
            orders = value.split(QLatin1Char(','));
        } else if (key == QLatin1String("offset")) {
            offset = value.toLongLong();
        } else if (key == QLatin1String("limit")) {
            limit = value.toLongLong();
        } else if (key == QLatin1String("or")) {
            alternatives.append(parseOrList(value));
        } else {
            const int dot = value.indexOf(QLatin1Char('.'));
            if (dot < 0)
                return restError(400, "PGRST100", QStringLiteral("failed to parse filter"));
            conditions.append({key, value.left(dot), value.mid(dot + 1)});
        }
    }
    // Stands in for row-level security. A row without a user_id is open to every caller; one that
    // has it shows only to that user, and never to a caller who is not signed in.
    auto visible = [&userId](const json &row) {
        if (!row.contains("user_id"))
            return true;
        return !userId->isEmpty() && cellText(row["user_id"]) == *userId;
    };
    // Plain conditions must all hold. Of each or-list at least one must, and several or-lists must
    // each be met.
    auto selected = [&](const json &row) {
        if (!visible(row))
            return false;
        for (const Condition &condition : conditions) {
            if (!matches(row, condition))
                return false;
        }
        for (const QList<Condition> &list : alternatives) {
            bool any = false;
            for (const Condition &condition : list)
                any = any || matches(row, condition);
            if (!any)
                return false;
        }
        return true;
    };
    // Without a selection, or with "*", the row comes back whole. A column the row lacks is given
    // as null, and an item with a bracket is filled from the related table under the name before
    // the bracket.
    auto project = [this, &columns, &visible](const json &row) {
        if (columns.isEmpty() || columns == QStringList{QStringLiteral("*")})
            return row;
        json out = json::object();
        for (const QString &column : columns) {
            const std::string key = column.toStdString();
            if (column.contains(QLatin1Char('('))) {
                out[column.left(column.indexOf(QLatin1Char('('))).toStdString()] =
                    embedded(row, column, visible);
                continue;
            }
            out[key] = row.contains(key) ? row[key] : json(nullptr);
        }
        return out;
    };
    const bool representation = request.header("Prefer").contains("return=representation");

    if (request.method == "POST") {
        json body = request.json();
        if (body.is_object())
            body = json::array({body});
        if (!body.is_array())
            return restError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        json inserted = json::array();
        // One statement: a refused row leaves none of the batch behind.
        const size_t before = rows.size();
        // New rows are only ever added at the end, so cutting back to the earlier size removes
        // exactly this batch.
        auto undo = [&rows, before] { rows.erase(rows.begin() + qsizetype(before), rows.end()); };
        for (json row : body) {
            if (!row.is_object()) {
                undo();
                return restError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
            }
            if (!row.contains("id"))
                row["id"] = newId().toStdString();
            if (!row.contains("created_at"))
                row["created_at"] = nowText().toStdString();
            // The insert must give a row the caller could see afterwards; a row with another
            // user's id is refused.
            if (!visible(row)) {
                undo();
                return restError(403, "42501", QStringLiteral("row-level security"));
            }
            if (std::optional<Reply> refused = refuseWrite(subPath, row, *userId, -1)) {
                undo();
                return *refused;
            }
            // Each row is in the table before the next one is checked, so two rows of one batch
            // that share a unique key collide, and both count towards the row limit.
            rows.push_back(row);
            inserted.push_back(project(row));
        }
        return representation ? Reply::json(201, inserted) : Reply{201, {}, {}};
    }

    // Reads work on the copies in `matched`, updates and deletions on the positions in `indexes`,
    // which point into the table itself.
    json matched = json::array();
    QList<size_t> indexes;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (selected(rows[i])) {
            matched.push_back(rows[i]);
            indexes.append(i);
        }
    }

    if (request.method == "PATCH") {
        const json changes = request.json();
        if (!changes.is_object())
            return restError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        // A first pass tries the change on copies, and the rows are written only in the second. A
        // refusal for the last row therefore leaves the first ones unchanged too.
        for (size_t index : indexes) {
            json next = rows[index];
            for (auto it = changes.begin(); it != changes.end(); ++it)
                next[it.key()] = it.value();
            if (std::optional<Reply> refused = refuseWrite(subPath, next, *userId, qsizetype(index)))
                return *refused;
        }
        json changed = json::array();
        for (size_t index : indexes) {
            json &row = rows[index];
            for (auto it = changes.begin(); it != changes.end(); ++it)
                row[it.key()] = it.value();
            // Counts the version up by one unless the request sets it. A client can filter on the
            // version it knows: after "version=eq.3" has made it 4, repeating the request finds no
            // row and changes nothing.
            if (row.contains("version") && row["version"].is_number_integer() && !changes.contains("version"))
                row["version"] = row["version"].get<qint64>() + 1;
            changed.push_back(project(row));
        }
        return representation ? Reply::json(200, changed) : Reply{204, {}, {}};
    }
    if (request.method == "DELETE") {
        json removed = json::array();
        // Goes from the last position to the first, because erasing moves the rows behind it and
        // would spoil the positions still to come. Inserting at the front puts the answer back
        // into table order.
        for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
            removed.insert(removed.begin(), project(rows[*it]));
            rows.erase(rows.begin() + qsizetype(*it));
        }
        return representation ? Reply::json(200, removed) : Reply{204, {}, {}};
    }
    if (request.method != "GET" && request.method != "HEAD")
        return restError(405, "PGRST117", QStringLiteral("Unsupported method"));

    std::vector<json> ordered(matched.begin(), matched.end());
    // Sorts by the last column first. Each stable sort keeps the earlier order among equal rows,
    // so with "order=a,b" the final sort by a leaves ties ordered by b.
    for (auto it = orders.crbegin(); it != orders.crend(); ++it) {
        const QStringList parts = it->split(QLatin1Char('.'));
        const std::string column = parts.value(0).toStdString();
        const bool descending = parts.contains(QStringLiteral("desc"));
        const bool nullsFirst = parts.contains(QStringLiteral("nullsfirst"));
        std::stable_sort(ordered.begin(), ordered.end(), [&](const json &a, const json &b) {
            const json va = a.contains(column) ? a[column] : json(nullptr);
            const json vb = b.contains(column) ? b[column] : json(nullptr);
            // Nulls go last unless the item says nullsfirst, whether the order is rising or
            // falling. Two nulls count as equal, which the sort needs for a consistent order.
            if (va.is_null() || vb.is_null()) {
                if (va.is_null() == vb.is_null())
                    return false;
                return va.is_null() == nullsFirst;
            }
            return descending ? vb < va : va < vb;
        });
    }
    // Counted before the page is cut. With 12 matching rows, offset 10 and limit 5, the page holds
    // two rows and the range reads "10-11/12". An empty page gives "*" for the range, and without
    // count=exact the total is "*" as well.
    const qint64 total = qint64(ordered.size());
    json page = json::array();
    for (qint64 i = offset; i < total && (limit < 0 || i < offset + limit); ++i)
        page.push_back(project(ordered[size_t(i)]));
    Reply reply = Reply::json(200, page);
    const QByteArray range = page.empty() ? QByteArray("*")
                                          : QByteArray::number(offset) + '-'
                                                + QByteArray::number(offset + qint64(page.size()) - 1);
    reply.headers.append(
        {"Content-Range", range + '/'
                              + (request.header("Prefer").contains("count=exact") ? QByteArray::number(total)
                                                                                  : QByteArray("*"))});
    return reply;
}

// --------------------------------------------------------------------------------- storage

void StandInServer::putObject(const QString &bucket, const QString &path, const QByteArray &bytes,
                              const QString &contentType)
{
    // Puts an object in place without asking who owns the path. An existing one is replaced and
    // gets a new id and new times, unlike an upload over the network, which keeps them. A failure
    // throws, since a test could not go on sensibly without its object.
    const QString now = nowText();
    StoredObject stored{{}, 0, contentType, QStringLiteral("max-age=3600"), newId(), now, now};
    if (!keepObject(bucket, path, stored, bytes))
        throw std::runtime_error("stand-in server: cannot keep object " + path.toStdString());
    buckets[bucket][path] = stored;
}

// An empty result means that the name is refused: keepObject reports it as a failure, and in
// readObject opening an empty name fails.
QString StandInServer::objectFile(const QString &bucket, const QString &path) const
{
    // Every segment a plain name: nothing may reach outside the object directory.
    const QStringList segments = (bucket + QLatin1Char('/') + path).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // An empty segment comes from a doubled, leading or trailing slash. Two different object
        // paths could otherwise end up as the same file.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QLatin1Char('\\')) || segment.contains(QChar(0)) || segment.size() > 200)
            return {};
    }
    return objectDirectory + QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// Also fills in the size. Without an object directory the bytes stay in the record; with one they
// go only to the file, and the record's bytes remain empty. The caller enters the record after
// this has succeeded.
bool StandInServer::keepObject(const QString &bucket, const QString &path, StoredObject &stored,
                               const QByteArray &bytes)
{
    stored.size = bytes.size();
    if (objectDirectory.isEmpty()) {
        stored.bytes = bytes;
        return true;
    }
    const QString file = objectFile(bucket, path);
    if (file.isEmpty() || !makeOwnerFolders(objectDirectory, QFileInfo(file).absolutePath()))
        return false;
    // Writes to a temporary file that commit moves into place, so a failed write leaves an earlier
    // version of the object intact.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    // Objects on disk are letters of the development server's users.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return out.commit();
}

// nullopt means that the file could not be opened, for instance because it was removed from
// outside. Downloads answer that with the same 404 as an unknown object.
std::optional<QByteArray> StandInServer::readObject(const QString &bucket, const QString &path,
                                                    const StoredObject &stored) const
{
    if (objectDirectory.isEmpty())
        return stored.bytes;
    QFile in(objectFile(bucket, path));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}

QStringList StandInServer::objectPaths(const QString &bucket, const QString &prefix) const
{
    QStringList paths;
    const auto b = buckets.find(bucket);
    if (b == buckets.end())
        return paths;
    for (auto it = b->cbegin(); it != b->cend(); ++it) {
        if (it.key().startsWith(prefix))
            paths.append(it.key());
    }
    return paths;
}

int StandInServer::removeObjects(const QString &bucket, const QString &prefix)
{
    // A prefix ending in a NUL character names exactly one path.
    const bool exact = prefix.endsWith(QChar(0));
    // Without the end mark, deleting "u1/a" would take "u1/ab" along. An empty prefix matches
    // every object of the bucket.
    const QString wanted = exact ? prefix.chopped(1) : prefix;
    auto &objects = buckets[bucket];
    int removed = 0;
    for (auto it = objects.begin(); it != objects.end();) {
        if (exact ? it.key() == wanted : it.key().startsWith(wanted)) {
            // The file is removed while the entry still exists, because its name is worked out
            // from the key that the next step erases. Folders that become empty stay.
            if (!objectDirectory.isEmpty())
                QFile::remove(objectFile(bucket, it.key()));
            it = objects.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

void StandInServer::removeUser(const QString &userId)
{
    // The address is read before the user is removed, because the codes are filed under the
    // address and not the id.
    const std::optional<QString> email =
        users.contains(userId) && users[userId]["email"].is_string()
            ? std::optional<QString>(QString::fromStdString(users[userId]["email"].get<std::string>()))
            : std::nullopt;
    users.remove(userId);
    if (email) {
        codes.remove(*email);
        codeSentAt.remove(*email);
        wrongGuesses.remove(*email);
    }
    // Both kinds of token go, so no session outlives the user. Rows and objects of the user are
    // not touched here.
    for (auto it = accessTokens.begin(); it != accessTokens.end();)
        it = it->userId == userId ? accessTokens.erase(it) : std::next(it);
    for (auto it = refreshTokens.begin(); it != refreshTokens.end();)
        it = *it == userId ? refreshTokens.erase(it) : std::next(it);
}

// The names that state understands, with one "table:" entry for each table existing now. Passing
// the whole list to state gives a complete dump.
QStringList StandInServer::sections() const
{
    QStringList names{QStringLiteral("users"),   QStringLiteral("codes"),         QStringLiteral("access"),
                      QStringLiteral("refresh"), QStringLiteral("upload_tokens"), QStringLiteral("objects")};
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        names.append(QStringLiteral("table:") + it.key());
    return names;
}

// Writes out only the sections asked for, so a caller can save just what has changed. Objects
// appear with their details but without their bytes, which live in the object directory if there
// is one. A table that does not exist is left out of the result.
json StandInServer::state(const QStringList &wanted) const
{
    json out = json::object();
    for (const QString &section : wanted) {
        json entries = json::object();
        if (section == QLatin1String("users")) {
            for (auto it = users.cbegin(); it != users.cend(); ++it)
                entries[it.key().toStdString()] = *it;
        } else if (section == QLatin1String("codes")) {
            for (auto it = codes.cbegin(); it != codes.cend(); ++it)
                entries[it.key().toStdString()] =
                    json{{"code", it->toStdString()}, {"sent_at", codeSentAt.value(it.key(), 0)}};
        } else if (section == QLatin1String("access")) {
            for (auto it = accessTokens.cbegin(); it != accessTokens.cend(); ++it)
                entries[it.key().toStdString()] =
                    json{{"user", it->userId.toStdString()}, {"expires_at", it->expiresAt}};
        } else if (section == QLatin1String("refresh")) {
            for (auto it = refreshTokens.cbegin(); it != refreshTokens.cend(); ++it)
                entries[it.key().toStdString()] = it->toStdString();
        } else if (section == QLatin1String("upload_tokens")) {
            for (auto it = uploadTokens.cbegin(); it != uploadTokens.cend(); ++it)
                entries[it.key().toStdString()] =
                    json::array({it->first.toStdString(), it->second.toStdString()});
        } else if (section == QLatin1String("objects")) {
            auto stamp = [](const std::optional<QString> &value) {
                return value ? json(value->toStdString()) : json(nullptr);
            };
            for (auto b = buckets.cbegin(); b != buckets.cend(); ++b) {
                for (auto o = b->cbegin(); o != b->cend(); ++o)
                    entries[(b.key() + QLatin1Char('/') + o.key()).toStdString()] =
                        json{{"content_type", o->contentType.toStdString()},
                             {"cache_control", o->cacheControl.toStdString()},
                             {"size", o->size},
                             {"id", stamp(o->id)},
                             {"created_at", stamp(o->createdAt)},
                             {"updated_at", stamp(o->updatedAt)}};
            }
        } else if (section.startsWith(QLatin1String("table:"))) {
            const auto table = tables.constFind(section.mid(6));
            if (table == tables.constEnd())
                continue;
            for (size_t i = 0; i < table->size(); ++i) {
                const json &row = (*table)[i];
                // Rows keep their order: the key leads with the position.
                const std::string id = row.contains("id") ? cellText(row["id"]).toStdString() : "";
                char position[24];
                // Padded with zeros because a JSON object keeps its keys sorted as text, where
                // "10" would come before "9". Row 12 with the id "abc" gets the key
                // "000000012:abc", and the position also keeps rows without an id apart.
                std::snprintf(position, sizeof position, "%09zu", i);
                entries[std::string(position) + ":" + id] = row;
            }
        }
        out[section.toStdString()] = std::move(entries);
    }
    return out;
}

// Adds to what is there and clears nothing first. Table rows are appended, so restoring twice
// would double them; it belongs on a freshly built server. Entries of an unexpected shape are
// passed over.
void StandInServer::restoreState(const json &state)
{
    auto text = [](const json &value) {
        return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
    };
    auto optionalText = [&text](const json &value) {
        return value.is_string() ? std::optional<QString>(text(value)) : std::nullopt;
    };
    for (auto section = state.begin(); section != state.end(); ++section) {
        const QString name = QString::fromStdString(section.key());
        const json &entries = section.value();
        if (!entries.is_object())
            continue;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            const json &value = it.value();
            if (name == QLatin1String("users") && value.is_object()) {
                users[key] = value;
            } else if (name == QLatin1String("codes") && value.is_object()) {
                // A restart neither ends a code nor lengthens its life.
                codes.insert(key, text(value.value("code", json())));
                codeSentAt.insert(key, value.value("sent_at", qint64(0)));
            } else if (name == QLatin1String("codes")) {
                // Kept before the time of sending was: it holds from now on.
                codes.insert(key, text(value));
                codeSentAt.insert(key, codeNow());
            } else if (name == QLatin1String("access") && value.is_object()) {
                accessTokens.insert(key, Session{text(value.value("user", json())),
                                                 value.value("expires_at", qint64(0))});
            } else if (name == QLatin1String("refresh")) {
                refreshTokens.insert(key, text(value));
            } else if (name == QLatin1String("upload_tokens") && value.is_array() && value.size() == 2) {
                uploadTokens.insert(key, {text(value[0]), text(value[1])});
            } else if (name == QLatin1String("objects") && value.is_object()) {
                // Undoes the joined key: "docs/u1/a.pdf" is the path "u1/a.pdf" in the bucket
                // "docs". Only the first slash separates.
                const QString bucket = key.section(QLatin1Char('/'), 0, 0);
                const QString path = key.section(QLatin1Char('/'), 1);
                buckets[bucket][path] = StoredObject{{},
                                                     value.value("size", qint64(0)),
                                                     text(value.value("content_type", json())),
                                                     text(value.value("cache_control", json())),
                                                     optionalText(value.value("id", json())),
                                                     optionalText(value.value("created_at", json())),
                                                     optionalText(value.value("updated_at", json()))};
            } else if (name.startsWith(QLatin1String("table:"))) {
                table(name.mid(6)).push_back(value); // keys are in row order
            }
        }
    }
}

// Lets a test set or clear the id and times that a listing shows; a value of nullopt appears there
// as null. Meant for an object that is already stored.
void StandInServer::setObjectStamps(const QString &bucket, const QString &path, std::optional<QString> id,
                                    std::optional<QString> createdAt, std::optional<QString> updatedAt)
{
    StoredObject &stored = buckets[bucket][path];
    stored.id = std::move(id);
    stored.createdAt = std::move(createdAt);
    stored.updatedAt = std::move(updatedAt);
}

// Looks in without an owner check, for tests. It uses find rather than the index operator, so that
// asking creates neither a bucket nor an object.
std::optional<QByteArray> StandInServer::object(const QString &bucket, const QString &path) const
{
    const auto b = buckets.find(bucket);
    if (b == buckets.end())
        return std::nullopt;
    const auto o = b->find(path);
    if (o == b->end())
        return std::nullopt;
    return readObject(bucket, path, *o);
}

QString StandInServer::createSignedUploadToken(const QString &bucket, const QString &path)
{
    // The token is tied to one bucket and path and lets its holder upload there without owning the
    // path. It is not used up, but that upload never overwrites, so a second one gets a 409.
    const QString token = QStringLiteral("up-") + newId();
    uploadTokens.insert(token, {bucket, path});
    return token;
}

Reply StandInServer::storage(const RecordedRequest &request, const QString &subPath)
{
    const std::optional<QString> userId = caller(request);
    if (!userId)
        return storageError("403", "Unauthorized", "invalid signature");
    // The first segment of a path names its owner: "u1/a.pdf" belongs to the user "u1". A caller
    // without a user owns nothing.
    auto ownedBy = [&userId](const QString &path) {
        return !userId->isEmpty() && path.section(QLatin1Char('/'), 0, 0) == *userId;
    };
    auto store = [this](const QString &bucket, const QString &path, const RecordedRequest &request,
                        bool upsert) -> Reply {
        auto &objects = buckets[bucket];
        if (objects.contains(path) && !upsert)
            return storageError("409", "Duplicate", "The resource already exists");
        const QString now = nowText();
        // Overwriting keeps the id and the time of creation and renews only the time of the
        // update. Both are read from the old entry, so the new one may replace it only afterwards.
        StoredObject stored{{},
                            0,
                            QString::fromUtf8(request.header("Content-Type")),
                            QString::fromUtf8(request.header("Cache-Control")),
                            objects.contains(path) ? objects[path].id : std::optional<QString>(newId()),
                            objects.contains(path) ? objects[path].createdAt : std::optional<QString>(now),
                            now};
        // The entry is made after the bytes have been kept, so a refused name or a failed write
        // leaves the listing as it was.
        if (!keepObject(bucket, path, stored, request.body))
            return storageError("400", "InvalidKey", "Invalid key");
        objects[path] = stored;
        return Reply::json(200, json{{"Key", (bucket + QLatin1Char('/') + path).toStdString()}});
    };

    // Has to come before the general "object/" branch, which would take "upload" for a bucket.
    // Ownership is not checked, as the token stands for the permission; the bearer must still be
    // known, and the publishable key is enough.
    if (subPath.startsWith(QLatin1String("object/upload/sign/")) && request.method == "PUT") {
        const QString rest = subPath.mid(19);
        const QString bucket = rest.section(QLatin1Char('/'), 0, 0);
        const QString path = rest.section(QLatin1Char('/'), 1);
        const auto token = uploadTokens.find(request.queryValue(QStringLiteral("token")).value_or(QString()));
        if (token == uploadTokens.end() || token->first != bucket || token->second != path)
            return storageError("403", "Unauthorized", "invalid signature");
        return store(bucket, path, request, false);
    }
    if (subPath.startsWith(QLatin1String("object/list/")) && request.method == "POST") {
        const QString bucket = subPath.mid(12);
        const json body = request.json();
        const QString prefix = body.is_object() && body.contains("prefix") && body["prefix"].is_string()
                                   ? QString::fromStdString(body["prefix"].get<std::string>())
                                   : QString();
        QString folder = prefix;
        // The added slash makes the prefix a folder, so "u1" lists "u1/a.pdf" as "a.pdf" but does
        // not catch "u10/a.pdf".
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        json entries = json::array();
        // A folder of someone else looks empty instead of being refused.
        if (!ownedBy(folder))
            return Reply::json(200, entries);
        const auto &objects = buckets[bucket];
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            // Lists only what lies directly in the folder; "u1/sub/b.pdf" is left out when "u1" is
            // listed.
            if (!it.key().startsWith(folder) || it.key().mid(folder.size()).contains(QLatin1Char('/')))
                continue;
            auto stamp = [](const std::optional<QString> &value) {
                return value ? json(value->toStdString()) : json(nullptr);
            };
            entries.push_back(
                json{{"name", it.key().mid(folder.size()).toStdString()},
                     {"id", stamp(it->id)},
                     {"created_at", stamp(it->createdAt)},
                     {"updated_at", stamp(it->updatedAt)},
                     {"metadata", {{"size", it->size}, {"mimetype", it->contentType.toStdString()}}}});
        }
        return Reply::json(200, entries);
    }
    if (subPath.startsWith(QLatin1String("object/"))) {
        const QString rest = subPath.mid(7);
        const QString bucket = rest.section(QLatin1Char('/'), 0, 0);
        const QString path = rest.section(QLatin1Char('/'), 1);
        if (request.method == "DELETE" && path.isEmpty()) {
            const json body = request.json();
            json removed = json::array();
            if (body.is_object() && body.contains("prefixes") && body["prefixes"].is_array()) {
                for (const json &entry : body["prefixes"]) {
                    const QString target =
                        entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString();
                    // Paths that are not the caller's or do not exist are simply missing from the
                    // answer, so a client has to compare the answer with what it asked for. The
                    // NUL at the end makes removeObjects take the path exactly.
                    if (ownedBy(target) && removeObjects(bucket, target + QChar(0)) > 0)
                        removed.push_back(
                            json{{"name", target.toStdString()}, {"bucket_id", bucket.toStdString()}});
                }
            }
            return Reply::json(200, removed);
        }
        if (request.method == "GET") {
            const auto &objects = buckets[bucket];
            // A missing object and one of another user get the same answer, so a caller does not
            // learn which paths exist.
            if (!ownedBy(path) || !objects.contains(path))
                return storageError("404", "not_found", "Object not found");
            const std::optional<QByteArray> bytes = readObject(bucket, path, objects[path]);
            if (!bytes)
                return storageError("404", "not_found", "Object not found");
            return Reply{200, *bytes, {{"Content-Type", objects[path].contentType.toUtf8()}}};
        }
        if (request.method == "POST" || request.method == "PUT") {
            if (!ownedBy(path))
                return storageError("403", "Unauthorized", "new row violates row-level security policy");
            return store(bucket, path, request, request.header("x-upsert") == "true");
        }
    }
    return storageError("404", "not_found", "no such endpoint");
}

// ------------------------------------------------------------------------- server functions

void StandInServer::setFunction(const QString &name, Handler handler)
{
    functionHandlers.insert(name, std::move(handler));
}

Reply StandInServer::functions(const RecordedRequest &request, const QString &subPath)
{
    const std::optional<QString> userId = caller(request);
    if (!userId)
        return Reply::json(401, json{{"code", 401}, {"message", "Invalid JWT"}});
    // The handler gets the user id, which is empty for the publishable key alone, so a function
    // that needs a signed-in user has to check for that itself.
    const auto handler = functionHandlers.find(subPath);
    if (handler == functionHandlers.end() || request.method != "POST")
        return Reply::json(404, json{{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
    return (*handler)(request, *userId);
}

// ------------------------------------------------------------------ sign-in code rules

void StandInServer::expireCodes()
{
    // The codes stay but count as sent at time 0, so they are refused as too old. With a negative
    // codeLifetimeSecs codes do not expire, and this has no effect.
    for (qint64 &sentAt : codeSentAt)
        sentAt = 0;
}

qint64 StandInServer::codeNow() const
{
    // A test can put its own clock here to let codes age without waiting. It rules only the codes;
    // access tokens go by the system time.
    return codeClock ? codeClock() : QDateTime::currentSecsSinceEpoch();
}

bool StandInServer::codeExpired(const QString &email) const
{
    if (codeLifetimeSecs < 0)
        return false;
    // A code sent at 1000 with a lifetime of 600 is valid up to 1599 and expired from 1600 on. One
    // without a recorded time counts as expired.
    const auto sentAt = codeSentAt.constFind(email);
    return sentAt == codeSentAt.constEnd() || *sentAt + codeLifetimeSecs <= codeNow();
}

void StandInServer::countWrongGuess(const QString &email)
{
    // Only a code that is there can be guessed at; the count lives as long as the code.
    if (verifyAttempts < 0 || !codes.contains(email))
        return;
    // With verifyAttempts 3 the third wrong guess removes the code, and from then on even the
    // right one is refused until a new code is requested. A negative value switches the counting
    // off.
    if (++wrongGuesses[email] >= verifyAttempts) {
        codes.remove(email);
        codeSentAt.remove(email);
        wrongGuesses.remove(email);
    }
}

// ------------------------------------------------------------ screening before the body

namespace {

constexpr qsizetype maxHeadBytes = 64 * 1024;
// How long, and how much, a refused connection may go on sending the body it announced.
constexpr int refusedDrainMs = 30'000;
constexpr qint64 maxDrainedBytes = 32 * 1024 * 1024;

// What the head of one request says.
struct Head
{
    QByteArray method;
    qint64 length = 0; // of the body; -1 when not announced
    std::optional<Reply> refusal;
};

using HeadScreen = std::function<Head(const QByteArray &head)>;

// Follows one connection's stream beside the HTTP server: finds each request's head, has it
// screened, and skips the body it announces. A refused request is answered here; the HTTP
// server reads nothing more of the connection, whose further bytes are dropped as they come.
class RequestGate : public QObject
{
public:
    RequestGate(QTcpSocket *socket, QObject *httpServer, HeadScreen screen)
        : QObject(socket), socket(socket), httpServer(httpServer), screen(std::move(screen))
    {
        // Slots run in the order they were connected. The gate therefore has to connect before the
        // HTTP server gets the socket, which ScreenedServer sees to, so that it can look first.
        connect(socket, &QIODevice::readyRead, this, &RequestGate::read);
    }

private:
    void read()
    {
        if (refused) {
            drop();
            return;
        }
        // Runs before the HTTP server reads: what is available is what it has not seen.
        const QByteArray data = socket->peek(socket->bytesAvailable());
        qsizetype pos = 0;
        // One read may hold the end of a body, a whole request and the start of the next, so the
        // loop alternates between skipping a body and collecting a head until the data is used up.
        while (pos < data.size()) {
            if (bodyLeft > 0) {
                const qint64 take = std::min<qint64>(bodyLeft, data.size() - pos);
                bodyLeft -= take;
                pos += take;
                continue;
            }
            const qsizetype before = head.size();
            head += data.mid(pos);
            // The blank line may be split between two reads, so the search starts three bytes
            // before the new data: if the head so far ends in "\r\n\r", a single "\n" completes
            // it.
            const qsizetype end = head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
            if (end < 0) {
                if (head.size() > maxHeadBytes)
                    refuse(Head{"GET", -1, Reply::json(431, json{{"message", "Request header too large"}})},
                           0);
                return;
            }
            // `end` counts from the start of the head, part of which came with earlier reads. With
            // 100 bytes collected before and the blank line found at 98, only 98 + 4 - 100 = 2
            // bytes of this read belong to the head.
            pos += end + 4 - before;
            const Head screened = screen(head.left(end));
            head.clear();
            if (screened.refusal) {
                refuse(screened, data.size() - pos);
                return;
            }
            // An accepted request always has a length of 0 or more here, because a head without a
            // usable length has been refused.
            bodyLeft = screened.length;
        }
    }

    void refuse(const Head &request, qint64 bodyBytesHere)
    {
        refused = true;
        // Cuts the HTTP server off from the arriving data, so it never parses the refused request.
        // This must happen now, while its own slot for the same signal is still to come.
        QObject::disconnect(socket, &QIODevice::readyRead, httpServer, nullptr);
        Reply reply = *request.refusal;
        reply.headers.append(std::pair<QByteArray, QByteArray>("Connection", "close"));
        writeReply(socket, request.method, reply);
        // A body of moderate size is read to its end and dropped, so that a client still sending it
        // hears the answer; the connection of a larger one ends at once.
        if (socket->isTransactionStarted())
            socket->commitTransaction();
        socket->skip(socket->bytesAvailable());
        // The bytes already here have just been skipped, so they are taken off: of an announced
        // 1000 with 300 present, 700 are still to come. An unknown length or one above the limit
        // becomes 0, and the drop that follows closes the connection.
        bodyLeft = request.length < 0 || request.length > maxDrainedBytes ? 0
                                                                          : request.length - bodyBytesHere;
        drop();
        // Ends the connection even if the client never sends the rest of its body. The timer
        // belongs to the gate and goes with the socket if that closes earlier.
        QTimer::singleShot(refusedDrainMs, this, [this] { socket->abort(); });
    }

    // Throws away what has arrived and closes once the announced body is through.
    // disconnectFromHost still sends the waiting answer, and the closing flag keeps it from being
    // called again for bytes that come later.
    void drop()
    {
        const qint64 available = socket->bytesAvailable();
        socket->skip(available);
        bodyLeft -= available;
        if (!closing && bodyLeft <= 0) {
            closing = true;
            socket->disconnectFromHost();
        }
    }

    QTcpSocket *socket;
    QObject *httpServer;
    HeadScreen screen;
    QByteArray head;
    qint64 bodyLeft = 0;
    bool refused = false;
    bool closing = false;
};

// The TLS server whose every connection gets a gate before the HTTP server sees it.
class ScreenedServer : public QSslServer
{
public:
    ScreenedServer(QObject *httpServer, HeadScreen screen)
        : QSslServer(httpServer), httpServer(httpServer), screen(std::move(screen))
    {
    }

    QTcpSocket *nextPendingConnection() override
    {
        QTcpSocket *socket = QSslServer::nextPendingConnection();
        // The gate is attached before the socket is returned, which puts its slot ahead of the
        // HTTP server's. The socket owns it.
        if (socket)
            new RequestGate(socket, httpServer, screen);
        return socket;
    }

private:
    QObject *httpServer;
    HeadScreen screen;
};

} // namespace

// Opens the port with a server that judges each request by its head alone. Requests refused here
// never reach handleRequest, so they are not recorded and use up no scripted fault. Returns the
// port, or 0 on failure.
quint16 StandInServer::listenScreened(quint16 wantedPort)
{
    auto *server = new ScreenedServer(this, [this](const QByteArray &text) {
        Head head;
        const QList<QByteArray> lines = text.split('\n');
        head.method = lines.value(0).split(' ').value(0);
        QByteArray apiKey;
        QList<QByteArray> lengths;
        bool transferEncoding = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Trimming also removes the "\r" left over from splitting at "\n". Lines without a
            // name before a colon are ignored.
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "apikey")
                apiKey = value;
            else if (name == "content-length")
                lengths.append(value);
            else if (name == "transfer-encoding")
                transferEncoding = true;
        }
        // The gate must know where a body ends to find the next head. Two Content-Length headers
        // or any Transfer-Encoding leave that open and are refused; no length at all means an
        // empty body and is fine.
        bool lengthOk = lengths.size() <= 1 && !transferEncoding;
        if (lengthOk && !lengths.isEmpty()) {
            head.length = lengths.first().toLongLong(&lengthOk);
            lengthOk = lengthOk && head.length >= 0;
        }
        if (!lengthOk)
            head.length = -1;
        // The key is checked first, so a caller without it hears nothing about lengths or limits.
        // The body limit is read anew for each request, and a later change of maxBodyBytes takes
        // effect.
        if (apiKey != key.toUtf8())
            head.refusal = Reply::json(401, json{{"message", "No API key found in request"}});
        else if (!lengthOk)
            head.refusal = Reply::json(411, json{{"message", "The request body needs one announced length"}});
        else if (maxBodyBytes >= 0 && head.length > maxBodyBytes)
            head.refusal = Reply::json(413, json{{"code", "payload_too_large"},
                                                 {"message", "The request body is too large"}});
        return head;
    });
    QSslConfiguration tls;
    tls.setLocalCertificate(certificate.server);
    tls.setPrivateKey(certificate.serverKey);
    tls.setProtocol(QSsl::SecureProtocols);
    server->setSslConfiguration(tls);
    // On failure the server is deleted at once, and the 0 makes the constructor throw.
    if (!server->listen(QHostAddress::LocalHost, wantedPort)) {
        delete server;
        return 0;
    }
    // Done only once the server is listening. From here on the HTTP server collects its
    // connections through nextPendingConnection, where the gates are attached.
    bind(server);
    return server->serverPort();
}

} // namespace stand_in
