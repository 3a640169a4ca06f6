#include "services/backend/api_client.h"

#include "models/errors.h"
#include "platform/supabase/client.h"
#include "platform/supabase/http_transport.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>

#include <QCoroSignal>

#include <memory>
#include <stdexcept>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// A header value must not be able to end its line; such a value is not sent at all.
QByteArray headerValue(const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            throw std::invalid_argument("header value with a control character");
    }
    return bytes;
}

bool mimeTypeParses(const QString &mimeType)
{
    static const QString token = QStringLiteral("[!#$%&'*+.^_`|~0-9A-Za-z-]+");
    // type/subtype with optional parameters; blanks and tabs only, never a line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("%1/%1([ \\t]*;[ \\t]*%1=(%1|\"([^\"\\\\\\x00-\\x1f\\x7f]|\\\\[^\\x00-\\x1f\\x7f])*\"))*[ \\t]*")
            .arg(token)));
    return pattern.match(mimeType).hasMatch();
}

// The file name inside the part header, escaped as browsers do so that it cannot end the
// quoted string or the header line.
QByteArray dispositionFileName(const QString &name)
{
    QByteArray escaped;
    for (const char c : name.toUtf8()) {
        if (c == '"')
            escaped += "%22";
        else if (c == '\r')
            escaped += "%0D";
        else if (c == '\n')
            escaped += "%0A";
        else
            escaped += c;
    }
    return escaped;
}

// Errors that only restate the HTTP status; any other error (a dropped connection halfway
// through the body, an abort) leaves no usable answer.
bool completeAnswer(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

} // namespace

ApiClient::ApiClient(ApiClientOptions options, QObject *parent)
    : QObject(parent), base(std::move(options.baseUrl)), clock(std::move(options.clock)),
      extraCa(std::move(options.extraCaCertificates))
{
    if (!clock)
        clock = std::make_shared<SystemClock>();
}

ApiClient::~ApiClient()
{
    dispose();
}

QUrl ApiClient::uri(const QString &path, const ApiQuery &query) const
{
    QString text = base;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    text += path;
    QUrl url(text, QUrl::TolerantMode);
    // QUrl keeps schemes in lower case; "https://@host" has an empty but present user part.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        throw ApiFailure::connectionError();
    if (!query.isEmpty()) {
        // Encoded by hand: QUrlQuery would leave "+" as it is, which servers read as a blank.
        QByteArray encoded;
        for (const auto &[key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

json ApiClient::decode(int status, const QByteArray &body)
{
    if (status < 300) {
        if (body.isEmpty())
            return nullptr;
        // Bounded in depth: copying and printing JSON recurse.
        std::optional<json> parsed = platform::supabase::parseJsonWithin(body);
        if (!parsed)
            throw ApiFailure::connectionError();
        return std::move(*parsed);
    }
    const json parsed = platform::supabase::parseJsonBounded(body);
    if (parsed.is_object()) {
        const auto code = parsed.find("code");
        if (code != parsed.end() && code->is_string() && !code->get<std::string>().empty())
            throw ApiFailure(QString::fromStdString(code->get<std::string>()), status);
    }
    throw ApiFailure::genericError(status);
}

QString ApiClient::segment(const QString &identifier, const QString &parameter)
{
    // Percent-encoding cannot protect these: "%2E" is "." to every server.
    if (identifier.isEmpty() || identifier == QLatin1String(".") ||
        identifier == QLatin1String(".."))
        throw ArgumentError(parameter, QStringLiteral("keine gültige Kennung"));
    return QString::fromLatin1(platform::supabase::encodeSegment(identifier));
}

std::chrono::milliseconds ApiClient::requestTimeout(const QByteArray &method, const QString &path)
{
    if (method == "POST" && path.endsWith(QLatin1String("/explanations")))
        return 75s;
    return 30s;
}

QNetworkRequest ApiClient::prepare(const QUrl &url, const std::optional<QString> &token) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + headerValue(*token));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The bearer token is the only credential: no cookie is sent or kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!extraCa.isEmpty()) {
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.addCaCertificates(extraCa);
        request.setSslConfiguration(ssl);
    }
    return request;
}

QCoro::Task<json> ApiClient::request(QByteArray method, QString path, ApiRequestOptions options)
{
    try {
        const QUrl url = uri(path, options.query);
        std::optional<QString> token;
        if (!options.anonymous)
            token = options.sessionToken ? options.sessionToken : adopted;
        QNetworkRequest request = prepare(url, token);
        if (options.idempotencyKey && !options.idempotencyKey->isEmpty())
            request.setRawHeader("Idempotency-Key", headerValue(*options.idempotencyKey));
        QByteArray body;
        if (options.body) {
            body = QByteArray::fromStdString(options.body->dump());
            request.setRawHeader("Content-Type", "application/json");
        }
        const std::chrono::milliseconds timeout = requestTimeout(method, path);
        const Answer answer = co_await send(method, request, body, nullptr, timeout, maxJsonBytes);
        if (answer.tooLarge)
            throw ApiFailure(QString(api_codes::responseTooLarge), 0);
        if (answer.status == 0)
            throw ApiFailure::connectionError();
        json decoded = decode(answer.status, answer.body);
        co_return decoded;
    } catch (const ApiFailure &) {
        throw;
    } catch (const std::exception &) {
        throw ApiFailure::connectionError();
    }
}

QCoro::Task<QByteArray> ApiClient::bytes(QString path, qint64 maxBytes)
{
    try {
        const QUrl url = uri(path);
        const QNetworkRequest request = prepare(url, adopted);
        const Answer answer = co_await send("GET", request, {}, nullptr, 60s, maxBytes);
        if (answer.tooLarge)
            throw ApiFailure(QString(api_codes::responseTooLarge), 0);
        if (answer.status == 0)
            throw ApiFailure::connectionError();
        if (answer.status > 299)
            decode(answer.status, answer.body);
        const QByteArray body = answer.body;
        co_return body;
    } catch (const ApiFailure &) {
        throw;
    } catch (const std::exception &) {
        throw ApiFailure::connectionError();
    }
}

QCoro::Task<json> ApiClient::upload(CapturedFile file, QString idempotencyKey,
                                    std::optional<QString> sessionToken)
{
    if (file.bytes().size() > uploadLimitBytes)
        throw ApiFailure(api_codes::fileTooLarge, 0);
    try {
        const QUrl url = uri(QStringLiteral("/documents"));
        // Only the caller's token: an upload never falls back to the adopted one.
        QNetworkRequest request = prepare(url, sessionToken);
        if (!idempotencyKey.isEmpty())
            request.setRawHeader("Idempotency-Key", headerValue(idempotencyKey));
        if (!mimeTypeParses(file.mimeType()))
            throw std::invalid_argument("unparsable MIME type");

        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" +
                              dispositionFileName(file.name()) + '"');
        part.setRawHeader("Content-Type", file.mimeType().toLatin1());
        part.setBody(file.bytes());
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        multipart->append(part);

        const Answer answer = co_await send("POST", request, {}, multipart, 180s, maxJsonBytes);
        if (answer.tooLarge)
            throw ApiFailure(QString(api_codes::responseTooLarge), 0);
        if (answer.status == 0)
            throw ApiFailure::connectionError();
        json decoded = decode(answer.status, answer.body);
        co_return decoded;
    } catch (const ApiFailure &) {
        throw;
    } catch (const std::exception &) {
        throw ApiFailure::connectionError();
    }
}

QCoro::Task<ApiClient::Answer> ApiClient::send(QByteArray method, QNetworkRequest request,
                                               QByteArray body, QHttpMultiPart *multipart,
                                               std::chrono::milliseconds timeout, qint64 maxBytes)
{
    if (disposed) {
        delete multipart;
        co_return Answer{};
    }
    QNetworkReply *reply = nullptr;
    if (multipart) {
        reply = manager.post(request, multipart);
        multipart->setParent(reply);
    } else if (body.isEmpty() && method == "GET") {
        reply = manager.get(request);
    } else if (body.isEmpty()) {
        reply = manager.sendCustomRequest(request, method);
    } else {
        reply = manager.sendCustomRequest(request, method, body);
    }
    inFlight.insert(reply);
    QPointer<ApiClient> self(this);
    const std::shared_ptr<Clock> timers = clock; // outlives this client if need be

    // The timer holds only what outlives this frame: it may fire after the client and this
    // request are gone, and then finds nothing to abort.
    const auto timedOut = std::make_shared<bool>(false);
    const Clock::TimerId timer =
        timers->startTimer(timeout, [timedOut, target = QPointer<QNetworkReply>(reply)] {
            if (target && !target->isFinished()) {
                *timedOut = true;
                target->abort();
            }
        });
    // The body is read as it arrives, so that one over its bound is refused before it is whole.
    struct Arrival
    {
        QByteArray body;
        bool tooLarge = false;
    };
    const auto arrival = std::make_shared<Arrival>();
    const auto refuse = [arrival](QNetworkReply *from) {
        arrival->tooLarge = true;
        arrival->body.clear();
        from->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [arrival, refuse, reply, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!arrival->tooLarge && length.isValid() && length.toLongLong() > maxBytes)
            refuse(reply);
    });
    connect(reply, &QNetworkReply::readyRead, reply, [arrival, refuse, reply, maxBytes] {
        if (arrival->tooLarge)
            return;
        arrival->body += reply->readAll();
        if (arrival->body.size() > maxBytes)
            refuse(reply);
    });

    const QPointer<QNetworkReply> guard(reply);
    if (!reply->isFinished()) {
        // Not the reply itself: the manager deletes its replies when the client goes, and a wait
        // on a deleted reply would never resume.
        const std::unique_ptr<platform::supabase::ReplyDone> done =
            std::make_unique<platform::supabase::ReplyDone>(reply);
        co_await qCoro(done.get(), &platform::supabase::ReplyDone::finished);
    }
    timers->cancelTimer(timer);
    if (!guard) {
        if (self)
            inFlight.remove(reply);
        co_return Answer{};
    }

    Answer answer;
    answer.tooLarge = arrival->tooLarge;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !*timedOut && !arrival->tooLarge && self && !disposed &&
        completeAnswer(reply->error())) {
        answer.status = status.toInt();
        answer.body = std::move(arrival->body);
        answer.body += reply->readAll();
    }
    if (self)
        inFlight.remove(reply);
    reply->deleteLater();
    co_return answer;
}

void ApiClient::dispose()
{
    disposed = true;
    const auto replies = inFlight;
    for (QNetworkReply *reply : replies)
        reply->abort();
}
