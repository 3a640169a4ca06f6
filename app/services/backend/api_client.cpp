/*
 * Sends HTTPS requests to a REST service and turns the answers into JSON or raw bytes. Each of
 * request, bytes and upload builds a checked URL, lets prepare add the common headers and awaits
 * the transport through send under a time and size limit. For JSON answers and refused downloads,
 * decode then separates success from failure by status. Inside that path an ApiFailure passes
 * through unchanged, and other standard exceptions become a connection error.
 */
#include "services/backend/api_client.h"

#include "models/errors.h"
#include "platform/supabase/client.h"
#include "platform/supabase/http_transport.h"

#include <QPointer>
#include <QRegularExpression>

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
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            throw std::invalid_argument("header value with a control character");
    }
    return bytes;
}

// The whole text must match: "text/plain; charset=utf-8" passes, while "text" fails for want of a
// slash.
bool mimeTypeParses(const QString &mimeType)
{
    static const QString token = QStringLiteral("[!#$%&'*+.^_`|~0-9A-Za-z-]+");
    // type/subtype with optional parameters; blanks and tabs only, never a line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(
            "%1/%1([ \\t]*;[ \\t]*%1=(%1|\"([^\"\\\\\\x00-\\x1f\\x7f]|\\\\[^\\x00-\\x1f\\x7f])*\"))*[ \\t]*")
            .arg(token)));
    return pattern.match(mimeType).hasMatch();
}

// The file name inside the part header, escaped as browsers do so that it cannot end the
// quoted string or the header line.
QByteArray dispositionFileName(const QString &name)
{
    QByteArray escaped;
    // Working byte by byte cannot split a character, since the bytes of a multi-byte UTF-8
    // character never equal an ASCII quote or line break.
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

// The client's clock as the transport's timers.
platform::supabase::StartTimer timersOf(std::shared_ptr<Clock> clock)
{
    // The clock is captured by value in both functions, so it lives as long as a timer can still
    // be started or cancelled. The function returned for each timer cancels just that one.
    return [clock](std::chrono::milliseconds delay, std::function<void()> callback) {
        const Clock::TimerId id = clock->startTimer(delay, std::move(callback));
        return std::function<void()>([clock, id] { clock->cancelTimer(id); });
    };
}

std::shared_ptr<Clock> orSystemClock(std::shared_ptr<Clock> clock)
{
    return clock ? std::move(clock) : std::make_shared<SystemClock>();
}

} // namespace

// The transport's timers use the member clock, since the option has been moved from by then. The
// class must therefore declare clock before transport.
ApiClient::ApiClient(ApiClientOptions options, QObject *parent)
    : QObject(parent), base(std::move(options.baseUrl)), clock(orSystemClock(std::move(options.clock))),
      transport(std::move(options.extraCaCertificates), timersOf(clock))
{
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
    // The path is appended as it stands: it has to begin with a slash, and identifiers in it go
    // through segment first.
    text += path;
    QUrl url(text, QUrl::TolerantMode);
    // QUrl keeps schemes in lower case; "https://@host" has an empty but present user part.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        throw ApiFailure::connectionError();
    if (!query.isEmpty()) {
        // Encoded by hand: QUrlQuery would leave "+" as it is, which servers read as a blank.
        QByteArray encoded;
        for (const auto &[key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            // The separators are added after encoding, so those inside a value stay data: "a+b&c"
            // becomes "a%2Bb%26c".
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

json ApiClient::decode(int status, const QByteArray &body)
{
    // Redirects count as failures too, because only a status below 300 is read as a result. An
    // empty body, as with 204, becomes JSON null.
    if (status < 300) {
        if (body.isEmpty())
            return nullptr;
        // Bounded in depth: copying and printing JSON recurse.
        std::optional<json> parsed = platform::supabase::parseJsonWithin(body);
        // A success status with an unreadable body is reported as a connection error rather than
        // as an empty result.
        if (!parsed)
            throw ApiFailure::connectionError();
        return std::move(*parsed);
    }
    const json parsed = platform::supabase::parseJsonBounded(body);
    if (parsed.is_object()) {
        const auto code = parsed.find("code");
        // A non-empty text code is passed on together with the status. Anything else, such as a
        // body that is no object, falls through to the generic error, which keeps only the status.
        if (code != parsed.end() && code->is_string() && !code->get<std::string>().empty())
            throw ApiFailure(QString::fromStdString(code->get<std::string>()), status);
    }
    throw ApiFailure::genericError(status);
}

QString ApiClient::segment(const QString &identifier, const QString &parameter)
{
    // Percent-encoding cannot protect these: "%2E" is "." to every server.
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        throw ArgumentError(parameter, QStringLiteral("keine gültige Kennung"));
    return QString::fromLatin1(platform::supabase::encodeSegment(identifier));
}

std::chrono::milliseconds ApiClient::requestTimeout(const QByteArray &method, const QString &path)
{
    // Compares the path before uri adds a query, so the ending is still visible. The method must
    // be in upper case.
    if (method == "POST" && path.endsWith(QLatin1String("/explanations")))
        return 75s;
    return 30s;
}

platform::supabase::HttpRequest ApiClient::prepare(QByteArray method, const QUrl &url,
                                                   const std::optional<QString> &token)
{
    platform::supabase::HttpRequest request;
    request.verb = std::move(method);
    request.url = url;
    request.setHeader("Accept", "application/json");
    // An empty token counts as none, so no bare "Bearer " header goes out. A control character
    // makes headerValue throw, which the callers' handlers turn into a connection error.
    if (token && !token->isEmpty())
        request.setHeader("Authorization", "Bearer " + headerValue(*token));
    // The bearer token is the only credential: no cookie is sent or kept.
    request.withoutCookies = true;
    return request;
}

QCoro::Task<json> ApiClient::request(QByteArray method, QString path, ApiRequestOptions options)
{
    try {
        const QUrl url = uri(path, options.query);
        std::optional<QString> token;
        // An anonymous request carries no token even if one is given; otherwise the call's own
        // token wins over the adopted one. The choice is made before the first co_await, so a
        // later change of the adopted token does not touch this request.
        if (!options.anonymous)
            token = options.sessionToken ? options.sessionToken : adopted;
        // The method is copied here, not moved, because requestTimeout still needs it below.
        platform::supabase::HttpRequest request = prepare(method, url, token);
        if (options.idempotencyKey && !options.idempotencyKey->isEmpty())
            request.setHeader("Idempotency-Key", headerValue(*options.idempotencyKey));
        if (options.body) {
            // dump throws on text that is not valid UTF-8, and the request then ends as a
            // connection error without being sent.
            request.body = QByteArray::fromStdString(options.body->dump());
            request.setHeader("Content-Type", "application/json");
        }
        const std::chrono::milliseconds timeout = requestTimeout(method, path);
        json decoded = co_await sendForJson(std::move(request), timeout);
        co_return decoded;
    } catch (const ApiFailure &) {
        // Stands before the wider handler so that the server's code and status reach the caller.
        throw;
    } catch (const std::exception &) {
        throw ApiFailure::connectionError();
    }
}

QCoro::Task<QByteArray> ApiClient::bytes(QString path, qint64 maxBytes)
{
    try {
        const QUrl url = uri(path);
        const Answer answer = co_await send(prepare("GET", url, adopted), 60s, maxBytes);
        // decode throws for each status from 300 up, so the code below runs for a successful
        // answer alone.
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
    // Checked before anything is sent; a file of exactly the limit passes. Status 0 goes with
    // failures that do not come from an HTTP status.
    if (file.bytes().size() > uploadLimitBytes)
        throw ApiFailure(api_codes::fileTooLarge, 0);
    try {
        const QUrl url = uri(QStringLiteral("/documents"));
        // Only the caller's token: an upload never falls back to the adopted one.
        platform::supabase::HttpRequest request = prepare("POST", url, sessionToken);
        if (!idempotencyKey.isEmpty())
            request.setHeader("Idempotency-Key", headerValue(idempotencyKey));
        // A matching type is pure ASCII, so the toLatin1 below loses nothing.
        if (!mimeTypeParses(file.mimeType()))
            throw std::invalid_argument("unparsable MIME type");
        request.filePart = platform::supabase::HttpRequest::FilePart{dispositionFileName(file.name()),
                                                                     file.mimeType().toLatin1(),
                                                                     file.bytes()};

        json decoded = co_await sendForJson(std::move(request), 180s);
        co_return decoded;
    } catch (const ApiFailure &) {
        throw;
    } catch (const std::exception &) {
        throw ApiFailure::connectionError();
    }
}

QCoro::Task<ApiClient::Answer> ApiClient::send(platform::supabase::HttpRequest request,
                                               std::chrono::milliseconds timeout, qint64 maxBytes)
{
    platform::supabase::TransferLimits limits;
    limits.timeout = timeout;
    limits.maxBodyBytes = maxBytes;
    const platform::supabase::HttpResponse response = co_await transport.send(std::move(request), limits);
    // Tested before the status, so a body over the limit is reported as such whatever status came
    // with it.
    if (response.tooLarge)
        throw ApiFailure(QString(api_codes::responseTooLarge), 0);
    if (response.status == 0)
        throw ApiFailure::connectionError();
    // Error statuses are returned like any other; judging them is left to decode.
    co_return Answer{response.status, response.body};
}

QCoro::Task<json> ApiClient::sendForJson(platform::supabase::HttpRequest request,
                                         std::chrono::milliseconds timeout)
{
    const Answer answer = co_await send(std::move(request), timeout, maxJsonBytes);
    json decoded = decode(answer.status, answer.body);
    co_return decoded;
}

// Also run by the destructor, so the transport is disposed of again if this was called earlier.
void ApiClient::dispose()
{
    transport.dispose();
}
