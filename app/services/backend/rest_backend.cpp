/*
 * Translates backend calls into requests to the REST server and the answers back into model
 * values. Methods fill an ApiRequestOptions and await the one ApiClient; model values are read
 * inside shaped, so that a malformed answer ends as ApiFailure too. Downloads go through bytes
 * with a size limit instead. The client holds the adopted token, which downloads send and which a
 * JSON request falls back to unless it is anonymous or names its own. adoptSession therefore has
 * to come before a download. A challenge from requestEmailCode returns to the server through
 * registerVerified or resetPassword.
 */
#include "services/backend/rest_backend.h"

#include "models/errors.h"
#include "models/json_read.h"
#include "platform/json/json_text.h"

#include <QRegularExpression>

using nlohmann::json;
using json_text::utf8;

namespace {

// The longest answers taken: the export archive (its files may take 128 MiB, the archive a little
// more), an original (the PDF of an uploaded office file may exceed the upload limit) and a page
// image.
constexpr qint64 exportArchiveLimitBytes = 160 * 1024 * 1024;
constexpr qint64 originalFileLimitBytes = 2 * ApiClient::uploadLimitBytes;
constexpr qint64 pageImageLimitBytes = 8 * 1024 * 1024;

// A member that must be there and be of this kind; TypeError naming it otherwise.
const json &requiredMember(const json &object, const char *key)
{
    // The result refers into object and is no copy, so the caller must keep the answer alive for
    // as long as it uses the member.
    const json *found = json_read::member(json_read::object(object, "Antwort"), key);
    if (!found)
        throw TypeError(QStringLiteral("\"%1\" fehlt").arg(QString::fromUtf8(key)));
    return *found;
}

const json &requiredList(const json &object, const char *key)
{
    // An empty array passes and gives an empty result; null or an object under key is refused like
    // a missing member.
    const json &list = requiredMember(object, key);
    if (!list.is_array())
        throw TypeError(QStringLiteral("\"%1\" ist keine Liste").arg(QString::fromUtf8(key)));
    return list;
}

// An answer of the wrong shape is the server's fault, answered with a success status: callers of
// the backend only ever see ApiFailure.
template<class Read>
auto shaped(Read &&read) -> decltype(read())
{
    // read has to finish in here, so the request is awaited beforehand and just the decoding is
    // wrapped. Only TypeError is translated: an ApiFailure thrown by read passes unchanged, which
    // deletionFrom relies on.
    try {
        return read();
    } catch (const TypeError &) {
        throw ApiFailure::genericError(200);
    }
}

// Must run inside shaped, because a missing member surfaces as TypeError. The answer {"token":
// "t"} has no "user", so requiredMember throws and the caller of login gets generic_error with
// status 200.
SignInResult signInFrom(const json &answer)
{
    SignInResult result;
    result.sessionId = json_read::requiredText(json_read::object(answer, "Antwort"), "token");
    result.user = OvraUser::fromJson(requiredMember(answer, "user"));
    return result;
}

// The id "a/b" gives "/documents/a%2Fb", so an id cannot add a level to the path. An empty id, "."
// or ".." throws ArgumentError, which shaped would not translate.
QString documentPath(const QString &documentId)
{
    return QStringLiteral("/documents/") + ApiClient::segment(documentId, QStringLiteral("documentId"));
}

QString folderPath(const QString &folderId)
{
    return QStringLiteral("/folders/") + ApiClient::segment(folderId, QStringLiteral("folderId"));
}

} // namespace

RestBackend::RestBackend(std::unique_ptr<ApiClient> apiClient) : client(std::move(apiClient)) {}

RestBackend::~RestBackend() = default;

// Sets the token that later requests fall back to; none takes it away. Requests that name their
// own token are not affected.
void RestBackend::adoptSession(std::optional<QString> sessionId)
{
    client->adoptSessionToken(std::move(sessionId));
}

// Ends the session at the server. This method does not touch the adopted token, so the caller
// clears it with adoptSession.
QCoro::Task<void> RestBackend::revokeSession(std::optional<QString> sessionToken)
{
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    co_await client->request("DELETE", QStringLiteral("/auth/session"), options);
}

QCoro::Task<BackendCapabilities> RestBackend::capabilities()
{
    ApiRequestOptions options;
    options.anonymous = true;
    const json answer = co_await client->request("GET", QStringLiteral("/capabilities"), options);
    // The return type is spelled out because the lambda would otherwise copy the whole answer. map
    // refers to answer, which has to outlive flag.
    const json &map = shaped([&]() -> const json & { return json_read::object(answer, "Antwort"); });
    // A feature counts as offered only for a JSON true: a missing member, null, 1 or "true" all
    // read as false, so a server that does not know a flag does not fail the call.
    auto flag = [&map](const char *key) {
        const auto found = map.find(key);
        return found != map.end() && found->is_boolean() && found->get<bool>();
    };
    BackendCapabilities result;
    result.registrationEnabled = flag("registration_enabled");
    result.localExplanationProcessing = flag("local_explanation_processing");
    result.pagePreviewsEnabled = flag("page_previews_enabled");
    result.emailVerificationEnabled = flag("email_verification_enabled");
    // Set here and not read from the answer, so deadlines stay off whatever the server sends.
    result.deadlinesEnabled = false;
    co_return result;
}

QCoro::Task<SignInResult> RestBackend::login(QString email, QString password)
{
    ApiRequestOptions options;
    options.anonymous = true;
    options.body = json{{"email", utf8(email.trimmed())}, {"password", utf8(password)}};
    const json answer = co_await client->request("POST", QStringLiteral("/auth/login"), options);
    co_return shaped([&] { return signInFrom(answer); });
}

QCoro::Task<SignInResult> RestBackend::registerAccount(QString email, QString locale, QString password,
                                                       std::optional<QString> termsVersion)
{
    json body{{"email", utf8(email.trimmed())}, {"password", utf8(password)}, {"locale", utf8(locale)}};
    // Without a version the member is left out altogether; it is not sent as null.
    if (termsVersion)
        body["terms_version"] = utf8(*termsVersion);
    ApiRequestOptions options;
    options.anonymous = true;
    options.body = std::move(body);
    const json answer = co_await client->request("POST", QStringLiteral("/auth/register"), options);
    co_return shaped([&] { return signInFrom(answer); });
}

// challenge is the text that requestEmailCode returned and code is what the person typed in. The
// email is trimmed here just as it is there, so both requests name the same address.
QCoro::Task<SignInResult> RestBackend::registerVerified(QString challenge, QString code, QString email,
                                                        QString locale, QString password,
                                                        std::optional<QString> termsVersion)
{
    json body{{"email", utf8(email.trimmed())},
              {"password", utf8(password)},
              {"locale", utf8(locale)},
              {"challenge", utf8(challenge)},
              {"code", utf8(code)}};
    if (termsVersion)
        body["terms_version"] = utf8(*termsVersion);
    ApiRequestOptions options;
    options.anonymous = true;
    options.body = std::move(body);
    const json answer =
        co_await client->request("POST", QStringLiteral("/auth/verified-registration"), options);
    co_return shaped([&] { return signInFrom(answer); });
}

// The caller has to keep the returned challenge and send it back together with the code; nothing
// of it is stored in this object.
QCoro::Task<QString> RestBackend::requestEmailCode(QString email, QString locale, EmailCodePurpose purpose)
{
    ApiRequestOptions options;
    options.anonymous = true;
    options.body = json{{"email", utf8(email.trimmed())},
                        {"locale", utf8(locale)},
                        {"purpose", utf8(emailCodePurposeName(purpose))}};
    const json answer = co_await client->request("POST", QStringLiteral("/auth/email-codes"), options);
    const QString challenge =
        shaped([&] { return json_read::requiredText(json_read::object(answer, "Antwort"), "challenge"); });
    co_return challenge;
}

// The answer is dropped: success is simply the absence of an ApiFailure. No session comes out of
// it, so signing in takes a separate login.
QCoro::Task<void> RestBackend::resetPassword(QString challenge, QString code, QString email, QString password)
{
    ApiRequestOptions options;
    options.anonymous = true;
    options.body = json{{"email", utf8(email.trimmed())},
                        {"password", utf8(password)},
                        {"challenge", utf8(challenge)},
                        {"code", utf8(code)}};
    co_await client->request("POST", QStringLiteral("/auth/password-reset"), options);
}

QCoro::Task<OvraUser> RestBackend::readAccount(std::optional<QString> sessionToken)
{
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    const json answer = co_await client->request("GET", QStringLiteral("/me"), options);
    co_return shaped([&] { return OvraUser::fromJson(answer); });
}

QCoro::Task<OvraUser> RestBackend::setLanguage(QString locale, std::optional<QString> sessionToken)
{
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    // A single name and value in double braces still becomes a JSON object, here {"locale": "de"}
    // for "de", and not an array.
    options.body = json{{"locale", utf8(locale)}};
    const json answer = co_await client->request("PATCH", QStringLiteral("/me"), options);
    co_return shaped([&] { return OvraUser::fromJson(answer); });
}

// The confirmation is sent as the account's password. The server may finish at once or queue the
// deletion, and deletionFrom tells the two apart.
QCoro::Task<DeletionResult> RestBackend::deleteAccount(QString confirmation,
                                                       std::optional<QString> sessionToken)
{
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    options.body = json{{"password", utf8(confirmation)}};
    const json answer = co_await client->request("DELETE", QStringLiteral("/account"), options);
    co_return shaped([&] { return deletionFrom(answer); });
}

QCoro::Task<QByteArray> RestBackend::exportAccount()
{
    std::optional<QByteArray> archive;
    try {
        archive = co_await client->bytes(QStringLiteral("/account/export"), exportArchiveLimitBytes);
    } catch (const ApiFailure &failure) {
        // Only the size limit gets a code of its own for exports; a lost connection or a refusal
        // by the server goes on to the caller unchanged.
        if (failure.code() != api_codes::responseTooLarge)
            throw;
    }
    // Empty only after the limit was hit. An archive of zero bytes still counts as an answer and
    // is returned.
    if (!archive)
        throw ApiFailure(QString(api_codes::exportTooLarge), 0);
    co_return *archive;
}

QCoro::Task<DocumentPage> RestBackend::listDocuments(DocumentQuery query, std::optional<QString> sessionToken)
{
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    options.query.append({QStringLiteral("limit"), QStringLiteral("100")});
    // An empty search text means no search and is left out. The other filters are optional values
    // and are sent whenever they are set.
    if (!query.query.isEmpty())
        options.query.append({QStringLiteral("query"), query.query});
    if (query.category)
        options.query.append({QStringLiteral("category"), *query.category});
    if (query.folderId)
        options.query.append({QStringLiteral("folder_id"), *query.folderId});
    if (query.cursor)
        options.query.append({QStringLiteral("cursor"), *query.cursor});
    const json answer = co_await client->request("GET", QStringLiteral("/documents"), options);

    co_return shaped([&] {
        DocumentPage page;
        for (const json &item : requiredList(answer, "data"))
            page.documents.append(OvraDocument::fromJson(item));
        const json &pagination = json_read::object(requiredMember(answer, "pagination"), "pagination");
        // The cursor goes back in as DocumentQuery::cursor to fetch the following page; none tells
        // the caller to stop.
        page.nextCursor = json_read::optionalText(pagination, "next_cursor");
        return page;
    });
}

QCoro::Task<OvraDocument> RestBackend::readDocument(QString documentId, std::optional<QString> sessionToken)
{
    // The path is built first, so an unusable id ends the call with ArgumentError before anything
    // is sent. The other calls that take an id keep the same order.
    const QString path = documentPath(documentId);
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    const json answer = co_await client->request("GET", path, options);
    co_return shaped([&] { return OvraDocument::fromJson(answer); });
}

QCoro::Task<OvraDocument> RestBackend::updateDocument(QString documentId, DocumentUpdate update,
                                                      std::optional<QString> sessionToken)
{
    const QString path = documentPath(documentId);
    json body = json::object();
    if (update.title)
        body["title"] = utf8(*update.title);
    if (update.category)
        body["category"] = utf8(*update.category);
    // The folder has three cases: no member leaves it alone, a text moves the document there, and
    // null takes it out. With changeFolder true and no folderId the body holds "folder_id": null;
    // a folderId without changeFolder is ignored.
    if (update.changeFolder)
        body["folder_id"] = update.folderId ? json(utf8(*update.folderId)) : json(nullptr);
    // Sent with every update, so that the server can refuse a change based on a stale copy.
    body["version"] = update.version;
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    options.body = std::move(body);
    const json answer = co_await client->request("PATCH", path, options);
    co_return shaped([&] { return OvraDocument::fromJson(answer); });
}

QCoro::Task<DeletionResult> RestBackend::deleteDocument(QString documentId,
                                                        std::optional<QString> sessionToken)
{
    const QString path = documentPath(documentId);
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    const json answer = co_await client->request("DELETE", path, options);
    co_return shaped([&] { return deletionFrom(answer); });
}

// Unlike the JSON requests, upload does not fall back to the adopted token, so the caller has to
// pass the token that the document is to be stored under.
QCoro::Task<OvraDocument> RestBackend::uploadDocument(CapturedFile file, QString idempotencyKey,
                                                      std::optional<QString> sessionToken)
{
    const json answer =
        co_await client->upload(std::move(file), std::move(idempotencyKey), std::move(sessionToken));
    co_return shaped([&] { return OvraDocument::fromJson(answer); });
}

QCoro::Task<QByteArray> RestBackend::originalFile(QString documentId, std::optional<QString> sessionToken,
                                                  bool source)
{
    // bytes takes no token and sends the adopted one, and this backend has a single file address
    // per document, so neither argument changes the request.
    Q_UNUSED(sessionToken);
    Q_UNUSED(source);
    const QString path = documentPath(documentId) + QStringLiteral("/file");
    const QByteArray file = co_await client->bytes(path, originalFileLimitBytes);
    co_return file;
}

QCoro::Task<QByteArray> RestBackend::pagePreview(QString documentId, int page)
{
    // The first page has an address of its own. For the document "d1", page 1 is
    // "/documents/d1/preview" and page 3 is "/documents/d1/pages/3/preview".
    const QString path = page == 1 ? documentPath(documentId) + QStringLiteral("/preview")
                                   : documentPath(documentId) + QStringLiteral("/pages/%1/preview").arg(page);
    const QByteArray image = co_await client->bytes(path, pageImageLimitBytes);
    co_return image;
}

QCoro::Task<json> RestBackend::explainDocument(QString documentId, QString idempotencyKey, QString locale,
                                               std::optional<QString> sessionToken)
{
    // ApiClient picks the time-out from method and path, and asking for an explanation gets 75 s
    // instead of 30 s. A change to this path has to be matched there.
    const QString path = documentPath(documentId) + QStringLiteral("/explanations");
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    // A retry should carry the key of the first attempt, so that the server can recognise it as
    // the same request.
    options.idempotencyKey = std::move(idempotencyKey);
    options.body = json{{"locale", utf8(locale)}};
    json answer = co_await client->request("POST", path, options);
    json_read::object(answer, "Erklärung");
    co_return answer;
}

// Answers none without a request, so a caller that wants an explanation has to ask for it with
// explainDocument.
QCoro::Task<std::optional<json>> RestBackend::storedExplanation(QString, QString, std::optional<QString>,
                                                                qint64)
{
    co_return std::nullopt;
}

QCoro::Task<QList<DocumentFolder>> RestBackend::listFolders(std::optional<QString> sessionToken)
{
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    const json answer = co_await client->request("GET", QStringLiteral("/folders"), options);
    co_return shaped([&] {
        QList<DocumentFolder> folders;
        for (const json &item : requiredList(answer, "data"))
            folders.append(DocumentFolder::fromJson(item));
        return folders;
    });
}

QCoro::Task<DocumentFolder> RestBackend::saveFolder(std::optional<QString> autoCategory,
                                                    std::optional<QString> folderId, QString name,
                                                    std::optional<QString> sessionToken)
{
    // One method covers both cases: with an id the existing folder is replaced by PUT, without one
    // a new folder is created by POST.
    const QString path = folderId ? folderPath(*folderId) : QStringLiteral("/folders");
    const QByteArray method = folderId ? "PUT" : "POST";
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    // "auto_category" is always sent, as null when unset. Saving a folder without passing its
    // category again therefore does not keep the old one.
    options.body = json{{"name", utf8(name)},
                        {"auto_category", autoCategory ? json(utf8(*autoCategory)) : json(nullptr)}};
    const json answer = co_await client->request(method, path, options);
    co_return shaped([&] { return DocumentFolder::fromJson(answer); });
}

QCoro::Task<void> RestBackend::deleteFolder(QString folderId, std::optional<QString> sessionToken)
{
    const QString path = folderPath(folderId);
    ApiRequestOptions options;
    options.sessionToken = std::move(sessionToken);
    co_await client->request("DELETE", path, options);
}

// Completes at once and drops the report; no request is made.
QCoro::Task<void> RestBackend::reportClientError(ClientErrorReport)
{
    co_return;
}

// Calls still waiting for an answer are aborted, and later ones fail with connection_error, so
// this belongs at the very end.
void RestBackend::dispose()
{
    client->dispose();
}

DeletionResult RestBackend::deletionFrom(const json &answer)
{
    // decode turns an empty body into null, which stands for a deletion that is already finished.
    if (answer.is_null())
        return DeletionResult{};
    if (answer.is_object()) {
        const auto status = answer.find("status");
        if (status != answer.end() && status->is_string() && status->get<std::string>() == "pending") {
            // Static, so the pattern is compiled once. It is anchored at both ends: 32 digits
            // match, 31 or 33 do not.
            static const QRegularExpression hex32(
                QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{32}")));
            DeletionResult result;
            result.pending = true;
            const auto reference = answer.find("reference");
            if (reference != answer.end() && reference->is_string()) {
                const QString text = QString::fromStdString(reference->get<std::string>());
                // A malformed reference is left out without failing the call: {"status":
                // "pending", "reference": "12"} still gives a pending deletion, just without a
                // reference.
                if (hex32.match(text).hasMatch())
                    result.reference = text;
            }
            return result;
        }
    }
    // Everything else ends here, such as a list or {"status": "done"}. An unknown answer must not
    // pass as a finished deletion.
    throw ApiFailure::genericError(0);
}
