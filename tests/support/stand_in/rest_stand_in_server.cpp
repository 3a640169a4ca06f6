/*
 * Answers a small REST API over HTTPS on the loopback address, keeping its data in memory. Each
 * request is recorded, paired with a scripted fault if one is due, and handed to deliver with a
 * closure that runs route. The route method serves capabilities and the sign-in actions openly,
 * then turns the bearer token into a user id and passes document and folder paths to their own
 * handlers. Those handlers work on the same lists that helpers such as createUser and addDocument
 * fill, so tests can prepare state directly and read back what requests changed.
 */
#include "support/stand_in/rest_stand_in_server.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace stand_in {

using nlohmann::json;

namespace {

// The code fills both fields, so the message holds the same machine-readable word and no sentence
// for people.
Reply error(int status, const char *code)
{
    return Reply::json(status, json{{"code", code}, {"message", code}});
}

Reply noContent()
{
    return Reply{204, {}, {}};
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A non-object, a missing key and a value that is no string give the same null QString, which
// compares equal to an empty one. Callers that must tell "absent" from "empty" ask hasText first.
QString textOf(const json &object, const char *key)
{
    if (object.is_object()) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

// True for an empty string too. The contains test has to come before the index, because operator[]
// on a const json must not be given a missing key.
bool hasText(const json &object, const char *key)
{
    return object.is_object() && object.contains(key) && object[key].is_string();
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The value of one parameter of a header such as Content-Type, quotes removed.
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        // The test is on the start of the part, so in form-data; name="file"; filename="a.pdf" a
        // search for name finds file and does not stop at filename.
        if (part.startsWith(name + '=')) {
            QByteArray value = part.mid(name.size() + 1);
            // The size check keeps a single quote character from counting as both the opening and
            // the closing one.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

} // namespace

// Walks the body from delimiter to delimiter on raw bytes, since file content need not be text.
// Another content type, a missing boundary or a malformed part gives an empty list, which the
// upload route then rejects through its check of the field count.
QList<MultipartField> multipartFields(const RecordedRequest &request)
{
    const QByteArray contentType = request.header("Content-Type");
    if (!contentType.startsWith("multipart/form-data"))
        return {};
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return {};
    // Inside the body the boundary from the header is preceded by two hyphens.
    const QByteArray delimiter = "--" + boundary;
    QList<MultipartField> fields;
    const QByteArray &body = request.body;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        // The two bytes after a delimiter decide what follows: hyphens close the body, CRLF opens
        // a part, and anything else discards the parts read so far as well.
        if (body.mid(at, 2) == "--")
            break;
        if (body.mid(at, 2) != "\r\n")
            return {};
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        // The CRLF before a delimiter belongs to the delimiter, so searching for both together
        // keeps it out of the content while line breaks of the file itself survive.
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        // A blank line found after the next delimiter belongs to a later part, which means this
        // one has no end to its headers.
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            return {};
        MultipartField field;
        // Splitting at the line feed leaves the carriage return on each line; trimming removes it.
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (key == "content-type") {
                field.contentType = value;
            } else if (key == "content-disposition") {
                field.name = headerParameter(value, "name");
                // Without a filename parameter fileName stays unset, which is how the upload route
                // tells a plain form value from a file.
                if (value.contains("filename="))
                    field.fileName = headerParameter(value, "filename");
            }
        }
        field.body = body.mid(headersEnd + 4, next - headersEnd - 4);
        fields.append(field);
        // Skips just the CRLF, so the position is again at the start of a delimiter, as the top of
        // the loop expects.
        at = next + 2;
    }
    return fields;
}

RestStandInServer::RestStandInServer(QObject *parent)
    : QAbstractHttpServer(parent), certificate(TestCertificate::generate())
{
    // Has to come before listen, so that the first connection is already served over TLS.
    sslSetup(certificate.server, certificate.serverKey);
    // Port 0 lets the system pick a free port, so several servers can run side by side; the URLs
    // are built from the port returned here.
    port = listen(QHostAddress::LocalHost, 0);
    // A return of 0 means listening failed, and throwing stops the test before it sends requests
    // to port 0.
    if (port == 0)
        throw std::runtime_error("REST stand-in server: cannot listen");
}

QUrl RestStandInServer::origin() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
}

QUrl RestStandInServer::url() const
{
    // The /api prefix is also written out in requestsTo, scriptFault and route; the four must
    // agree.
    return QUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(port));
}

// Keeps the order of arrival. An empty method matches every method, and the path is a prefix:
// /documents also finds /documents/doc-1.
QList<RecordedRequest> RestStandInServer::requestsTo(const QByteArray &method, const QString &apiPath) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : received) {
        if ((method.isEmpty() || request.method == method)
            && request.path.startsWith(QStringLiteral("/api") + apiPath))
            found.append(request);
    }
    return found;
}

void RestStandInServer::scriptFault(const QByteArray &method, const QString &apiPathPrefix, Fault fault,
                                    int times)
{
    // Stored with the /api prefix because faults are matched against recorded requests, whose
    // paths carry it. The fault is picked up in handleRequest.
    faults.add(method, QStringLiteral("/api") + apiPathPrefix, std::move(fault), times);
}

Reply RestStandInServer::redirectTo(const QString &apiPath, int status) const
{
    // The path must begin with a slash, as it is appended directly to the API address to form an
    // absolute location.
    const QByteArray location = (url().toString() + apiPath).toUtf8();
    return Reply{status, {}, {{"Location", location}}};
}

// ---------------------------------------------------------------------------------- state

QString RestStandInServer::createUser(const QString &email, const QString &password, const QString &locale)
{
    // One counter numbers users, tokens, documents, folders and challenges, so a first user is
    // user-1 and a token issued next is tok-user-1-2. Duplicate e-mail addresses are not checked
    // here but in the registration route.
    User user{QStringLiteral("user-%1").arg(++serial), email, password, locale, std::nullopt};
    users.append(user);
    return user.id;
}

// Adds a token beside those the user already has, which stay valid. The user id is not looked up.
QString RestStandInServer::issueToken(const QString &userId)
{
    const QString token = QStringLiteral("tok-%1-%2").arg(userId).arg(++serial);
    tokens.insert(token, userId);
    return token;
}

std::optional<QString> RestStandInServer::userIdByEmail(const QString &email) const
{
    for (const User &user : users) {
        if (user.email == email)
            return user.id;
    }
    return std::nullopt;
}

QString RestStandInServer::userLocale(const QString &userId) const
{
    for (const User &user : users) {
        if (user.id == userId)
            return user.locale;
    }
    return {};
}

// Empty both for an unknown user and for one whose registration recorded no terms version.
std::optional<QString> RestStandInServer::userTermsVersion(const QString &userId) const
{
    for (const User &user : users) {
        if (user.id == userId)
            return user.termsVersion;
    }
    return std::nullopt;
}

QString RestStandInServer::userPassword(const QString &userId) const
{
    for (const User &user : users) {
        if (user.id == userId)
            return user.password;
    }
    return {};
}

// Gives the newest code for the address, whatever purpose it was requested for.
std::optional<QString> RestStandInServer::lastCode(const QString &email) const
{
    const auto it = codes.find(email);
    if (it == codes.end())
        return std::nullopt;
    return *it;
}

// Fills in just the fields the record lacks, so a test can fix the id, time, version or title
// itself. Returns the id that was given or generated.
QString RestStandInServer::addDocument(const QString &userId, json record, QByteArray file)
{
    // Lookups compare ids as text, so an id that is not a string is replaced as well.
    if (!hasText(record, "id"))
        record["id"] = utf8(QStringLiteral("doc-%1").arg(++serial));
    if (!record.contains("created_at"))
        record["created_at"] = utf8(nowText());
    // PATCH compares this number with the client's and increments it, so a record needs one from
    // the start.
    if (!record.contains("version"))
        record["version"] = 1;
    if (!record.contains("title"))
        record["title"] = "";
    // The record is copied, not moved, because its id is read again for the return value.
    documents.append(Stored{userId, record, std::move(file)});
    return textOf(record, "id");
}

// Searches the documents of all users and returns a copy, so changing the result leaves the
// server's state alone.
std::optional<json> RestStandInServer::document(const QString &id) const
{
    for (const Stored &stored : documents) {
        if (textOf(stored.record, "id") == id)
            return stored.record;
    }
    return std::nullopt;
}

QString RestStandInServer::addFolder(const QString &userId, const QString &name,
                                     std::optional<QString> autoCategory, std::optional<QString> id)
{
    // The argument of value_or is evaluated in any case, so the counter advances even when the
    // caller supplies an id.
    const QString folderId = id.value_or(QStringLiteral("folder-%1").arg(++serial));
    folders.append(Stored{userId,
                          json{{"id", utf8(folderId)},
                               {"name", utf8(name)},
                               {"auto_category", autoCategory ? json(utf8(*autoCategory)) : json(nullptr)}},
                          {}});
    return folderId;
}

std::optional<json> RestStandInServer::folder(const QString &id) const
{
    for (const Stored &stored : folders) {
        if (textOf(stored.record, "id") == id)
            return stored.record;
    }
    return std::nullopt;
}

// The owner is part of the search, so another user's document looks the same as a missing one. The
// pointer goes into the list and must not be used after documents are added or removed.
RestStandInServer::Stored *RestStandInServer::ownDocument(const QString &id, const QString &userId)
{
    for (Stored &stored : documents) {
        if (stored.owner == userId && textOf(stored.record, "id") == id)
            return &stored;
    }
    return nullptr;
}

// The pointer is subject to the same rule as that of ownDocument: it is valid until the folder
// list changes.
RestStandInServer::Stored *RestStandInServer::ownFolder(const QString &id, const QString &userId)
{
    for (Stored &stored : folders) {
        if (stored.owner == userId && textOf(stored.record, "id") == id)
            return &stored;
    }
    return nullptr;
}

json RestStandInServer::userJson(const User &user) const
{
    return json{{"id", utf8(user.id)}, {"email", utf8(user.email)}, {"locale", utf8(user.locale)}};
}

// Login and both kinds of registration end here, each with a new token. The 500 is reached only
// for an id that has no user.
Reply RestStandInServer::signedIn(const QString &userId)
{
    for (const User &user : users) {
        if (user.id == userId)
            return Reply::json(json{{"token", utf8(issueToken(userId))}, {"user", userJson(user)}});
    }
    return error(500, "no_such_user");
}

// With deletionAnswer set, the reply is 202 with that body, a deletion accepted but not finished;
// otherwise it is 204. Removing anything is left to the caller.
Reply RestStandInServer::deletion() const
{
    return deletionAnswer ? Reply::json(202, *deletionAnswer) : noContent();
}

// ---------------------------------------------------------------------------------- server

void RestStandInServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeReply(socket, "GET", error(404, "not_found"));
}

bool RestStandInServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded = recordRequest(request);
    // Recorded before an answer is chosen, so requests that meet a fault are in the list too.
    received.append(recorded);
    // The closure holds its own copy of the request, so it can run after this function has
    // returned. State changes in route happen when deliver calls it, not here.
    deliver(this, socket, recorded, faults.take(recorded), [this, recorded] { return route(recorded); });
    return true;
}

Reply RestStandInServer::route(const RecordedRequest &request)
{
    // Tested on the undecoded path, so an encoded slash cannot stand in for a real one.
    if (!request.rawPath.startsWith("/api/"))
        return error(404, "not_found");
    // Split first, then decode: "%2F" inside an identifier does not make a new segment.
    QStringList segments;
    // Dropping the five characters of /api/ turns /api/documents/a%2Fb into the segments documents
    // and a/b.
    for (const QByteArray &raw : request.rawPath.mid(5).split('/'))
        segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(raw)));
    const QString head = segments.value(0);

    if (head == QLatin1String("capabilities") && request.method == "GET")
        return Reply::json(capabilities);
    // These actions are what a client uses to obtain a token, so they come before the token check.
    // The path auth/session goes on to it, since signing out needs a token.
    if (head == QLatin1String("auth") && segments.value(1) != QLatin1String("session"))
        return authRoute(request, segments);

    const QString token = request.bearer();
    if (!tokens.contains(token))
        return error(401, "unauthorized");
    const QString userId = tokens.value(token);

    if (head == QLatin1String("auth") && request.method == "DELETE") {
        // Ends this one session; other tokens of the same user keep working.
        tokens.remove(token);
        return noContent();
    }
    // Any method other than PATCH simply returns the user. An empty locale passes the check,
    // because hasText asks for a string and not for content.
    if (head == QLatin1String("me") && segments.size() == 1) {
        for (User &user : users) {
            if (user.id != userId)
                continue;
            if (request.method == "PATCH") {
                const json body = request.json();
                if (!hasText(body, "locale"))
                    return error(422, "invalid_locale");
                user.locale = textOf(body, "locale");
            }
            return Reply::json(userJson(user));
        }
        // Reached when the token was issued for an id that is not in the user list.
        return error(404, "not_found");
    }
    if (head == QLatin1String("account")) {
        if (segments.value(1) == QLatin1String("export") && request.method == "GET")
            return Reply{200, exportArchive, {{"Content-Type", "application/zip"}}};
        if (segments.size() == 1 && request.method == "DELETE") {
            if (textOf(request.json(), "password") != userPassword(userId))
                return error(403, "invalid_password");
            // Gives the configured answer and leaves the user, the tokens and the stored rows as
            // they are.
            return deletion();
        }
    }
    if (head == QLatin1String("documents"))
        return documentsRoute(request, segments, userId);
    if (head == QLatin1String("folders"))
        return foldersRoute(request, segments, userId);
    return error(404, "not_found");
}

Reply RestStandInServer::authRoute(const RecordedRequest &request, const QStringList &segments)
{
    if (request.method != "POST" || segments.size() != 2)
        return error(404, "not_found");
    const json body = request.json();
    const QString action = segments.value(1);
    const QString email = textOf(body, "email");

    // Address, purpose and code must all match the challenge, so a registration code cannot reset
    // a password. The check does not use the challenge up; callers remove it.
    auto codeAccepted = [&](const QString &purpose) {
        const auto it = challenges.find(textOf(body, "challenge"));
        return it != challenges.end() && it->email == email && it->purpose == purpose
               && it->code == textOf(body, "code");
    };
    auto createFromBody = [&]() -> Reply {
        if (userIdByEmail(email))
            return error(409, "email_taken");
        const QString id = createUser(email, textOf(body, "password"), textOf(body, "locale"));
        // The last user is the one createUser has just appended, so nothing may add a user between
        // the two calls.
        if (hasText(body, "terms_version"))
            users.last().termsVersion = textOf(body, "terms_version");
        return signedIn(id);
    };

    if (action == QLatin1String("login")) {
        const std::optional<QString> id = userIdByEmail(email);
        // An unknown address and a wrong password get the same answer. The first test also guards
        // the dereference of the empty optional.
        if (!id || userPassword(*id) != textOf(body, "password"))
            return error(401, "invalid_credentials");
        return signedIn(*id);
    }
    if (action == QLatin1String("register"))
        return createFromBody();
    if (action == QLatin1String("verified-registration")) {
        if (!codeAccepted(QStringLiteral("register")))
            return error(400, "invalid_verification_code");
        // Used up before the account is created, so after an email_taken answer the client needs a
        // new code.
        challenges.remove(textOf(body, "challenge"));
        return createFromBody();
    }
    if (action == QLatin1String("email-codes")) {
        if (!email.contains(QLatin1Char('@')))
            return error(422, "invalid_email");
        const QString challenge = QStringLiteral("ch-%1").arg(++serial);
        // Derived from the counter, so runs are repeatable, and always six digits: for ch-5 it is
        // 100000 + 39595 = 139595.
        const QString code = QString::number(100000 + (serial * 7919) % 900000);
        // A request without a purpose still gets a challenge, but neither registration nor
        // password reset accepts it.
        challenges.insert(challenge, Challenge{email, code, textOf(body, "purpose")});
        codes.insert(email, code);
        return Reply::json(json{{"challenge", utf8(challenge)}});
    }
    if (action == QLatin1String("password-reset")) {
        if (!codeAccepted(QStringLiteral("reset")))
            return error(400, "invalid_verification_code");
        challenges.remove(textOf(body, "challenge"));
        // An address without an account changes nothing and still gets 204. Existing tokens stay
        // valid after a reset.
        for (User &user : users) {
            if (user.email == email)
                user.password = textOf(body, "password");
        }
        return noContent();
    }
    return error(404, "not_found");
}

Reply RestStandInServer::documentsRoute(const RecordedRequest &request, const QStringList &segments,
                                        const QString &userId)
{
    if (segments.size() == 1 && request.method == "GET") {
        const QString query = request.queryValue(QStringLiteral("query")).value_or(QString());
        const std::optional<QString> category = request.queryValue(QStringLiteral("category"));
        const std::optional<QString> folderId = request.queryValue(QStringLiteral("folder_id"));
        const int limit = request.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("100")).toInt();
        // The cursor is a position in the filtered list written as a number, so it fits only the
        // same filters and an unchanged list.
        const int offset = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
        json matched = json::array();
        for (const Stored &stored : documents) {
            if (stored.owner != userId)
                continue;
            // An empty query switches this filter off, whereas an empty category or folder_id, if
            // given, selects documents that have none.
            if (!query.isEmpty() && !textOf(stored.record, "title").contains(query, Qt::CaseInsensitive)
                && !textOf(stored.record, "text").contains(query, Qt::CaseInsensitive))
                continue;
            if (category && textOf(stored.record, "category") != *category)
                continue;
            if (folderId && textOf(stored.record, "folder_id") != *folderId)
                continue;
            matched.push_back(stored.record);
        }
        json page = json::array();
        for (int i = offset; i < int(matched.size()) && i < offset + limit; ++i)
            page.push_back(matched[size_t(i)]);
        // With 5 matches and a limit of 2 the cursors are 2 and 4; the page from 4 would end at 6,
        // past the last match, so it carries null.
        const json next = offset + limit < int(matched.size()) ? json(std::to_string(offset + limit))
                                                               : json(nullptr);
        return Reply::json(json{{"data", page}, {"pagination", {{"next_cursor", next}}}});
    }
    if (segments.size() == 1 && request.method == "POST") {
        const QList<MultipartField> fields = multipartFields(request);
        if (fields.size() != 1 || fields[0].name != "file" || !fields[0].fileName)
            return error(400, "invalid_upload");
        const QString key = QString::fromUtf8(request.header("Idempotency-Key"));
        // A repeated key answers with the document of the first upload in its current state and
        // ignores the new body, so a retry creates no second row.
        if (!key.isEmpty() && uploadKeys.contains(key))
            return Reply::json(201, *document(uploadKeys.value(key)));
        const QString name = QString::fromUtf8(*fields[0].fileName);
        const QString id = addDocument(userId,
                                       json{{"title", utf8(name)},
                                            {"status", "processing"},
                                            {"original_name", utf8(name)},
                                            {"mime_type", fields[0].contentType.toStdString()},
                                            {"size_bytes", fields[0].body.size()}},
                                       fields[0].body);
        if (!key.isEmpty())
            uploadKeys.insert(key, id);
        // Read back from the list so that the answer includes the id, version and time that
        // addDocument filled in.
        return Reply::json(201, *document(id));
    }

    // Also catches other methods on the bare collection: the missing segment reads as an empty id.
    Stored *stored = ownDocument(segments.value(1), userId);
    if (!stored)
        return error(404, "document_not_found");
    const QString id = segments.value(1);
    if (segments.size() == 2) {
        if (request.method == "GET")
            return Reply::json(stored->record);
        if (request.method == "PATCH") {
            const json body = request.json();
            // The client must send the version it last read. If the record is at 3, a PATCH with 3
            // raises it to 4, and a second one still carrying 3 gets the conflict.
            if (!body.is_object() || !body.contains("version")
                || body["version"] != stored->record["version"])
                return error(409, "conflict");
            // Other fields in the body are ignored. A null is stored as it is, which takes a
            // document out of its folder or category.
            for (const char *key : {"title", "category", "folder_id"}) {
                if (body.contains(key))
                    stored->record[key] = body[key];
            }
            stored->record["version"] = stored->record["version"].get<qint64>() + 1;
            return Reply::json(stored->record);
        }
        if (request.method == "DELETE") {
            const Reply answer = deletion();
            // A deletion that is merely accepted keeps the row, so the document can still be read
            // afterwards.
            if (!deletionAnswer) {
                // After this the stored pointer is no longer valid, so the branch returns without
                // touching it.
                documents.removeIf([&](const Stored &s) { return textOf(s.record, "id") == id; });
            }
            return answer;
        }
    }
    if (segments.size() == 3 && segments[2] == QLatin1String("file") && request.method == "GET")
        return Reply{200, stored->file, {{"Content-Type", "application/octet-stream"}}};
    // Plain text in place of an image, naming the document and page so that a test can tell which
    // preview it received.
    if (segments.size() == 3 && segments[2] == QLatin1String("preview") && request.method == "GET")
        return Reply{200, "JPEG " + id.toUtf8() + " page 1", {{"Content-Type", "image/jpeg"}}};
    if (segments.size() == 5 && segments[2] == QLatin1String("pages")
        && segments[4] == QLatin1String("preview") && request.method == "GET")
        return Reply{200,
                     "JPEG " + id.toUtf8() + " page " + segments[3].toUtf8(),
                     {{"Content-Type", "image/jpeg"}}};
    if (segments.size() == 3 && segments[2] == QLatin1String("explanations") && request.method == "POST") {
        // The requested locale is repeated in the summary, which shows a test what language the
        // client asked for.
        const QString locale = textOf(request.json(), "locale");
        return Reply::json(json{{"summary", utf8(QStringLiteral("Zusammenfassung (%1)").arg(locale))},
                                {"actions", json::array({"Zahlen"})},
                                {"deadline_quotes", json::array()}});
    }
    return error(404, "not_found");
}

Reply RestStandInServer::foldersRoute(const RecordedRequest &request, const QStringList &segments,
                                      const QString &userId)
{
    const json body = request.json();
    // Names are unique per user and compared exactly. The second argument leaves out the folder
    // being changed, so a PUT that keeps its own name is no conflict.
    auto nameTaken = [&](const QString &name, const QString &except) {
        for (const Stored &stored : folders) {
            if (stored.owner == userId && textOf(stored.record, "name") == name
                && textOf(stored.record, "id") != except)
                return true;
        }
        return false;
    };
    if (segments.size() == 1 && request.method == "GET") {
        json data = json::array();
        for (const Stored &stored : folders) {
            if (stored.owner == userId)
                data.push_back(stored.record);
        }
        return Reply::json(json{{"data", data}});
    }
    if (segments.size() == 1 && request.method == "POST") {
        const QString name = textOf(body, "name");
        if (nameTaken(name, {}))
            return error(409, "folder_name_taken");
        int own = 0;
        for (const Stored &stored : folders)
            own += stored.owner == userId ? 1 : 0;
        // Counts this user's folders alone. The name is checked first, so a duplicate name at the
        // limit reports folder_name_taken.
        if (own >= folderLimit)
            return error(409, "folder_limit");
        const std::optional<QString> category =
            hasText(body, "auto_category") ? std::optional(textOf(body, "auto_category")) : std::nullopt;
        const QString id = addFolder(userId, name, category);
        return Reply::json(201, *folder(id));
    }
    if (segments.size() != 2)
        return error(404, "not_found");
    Stored *stored = ownFolder(segments[1], userId);
    if (!stored)
        return error(404, "folder_not_found");
    if (request.method == "PUT") {
        const QString name = textOf(body, "name");
        if (nameTaken(name, segments[1]))
            return error(409, "folder_name_taken");
        stored->record["name"] = utf8(name);
        // PUT replaces the whole folder: a body without auto_category clears it, unlike the
        // document PATCH, which leaves absent fields alone.
        stored->record["auto_category"] =
            body.is_object() && body.contains("auto_category") ? body["auto_category"] : json(nullptr);
        return Reply::json(stored->record);
    }
    if (request.method == "DELETE") {
        const QString id = segments[1];
        // Documents filed in this folder keep its id in their folder_id; just the folder itself
        // goes.
        folders.removeIf([&](const Stored &s) { return textOf(s.record, "id") == id; });
        return noContent();
    }
    return error(404, "not_found");
}

} // namespace stand_in
