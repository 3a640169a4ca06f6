#pragma once

#include "services/backend/api_failure.h"
#include "services/capture/captured_file.h"
#include "services/clock.h"
#include "models/upload_limits.h"
#include "platform/supabase/http_transport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// Query parameters in the order they are sent.
using ApiQuery = QList<std::pair<QString, QString>>;

// The optional parts of one JSON request.
struct ApiRequestOptions
{
    bool anonymous = false; // sends no token, not even the adopted one
    std::optional<nlohmann::json> body = std::nullopt;
    std::optional<QString> idempotencyKey = std::nullopt;
    ApiQuery query = {};
    std::optional<QString> sessionToken = std::nullopt; // none: the adopted token
};

struct ApiClientOptions
{
    QString baseUrl; // the server's https address, its path ending in "/api"
    std::shared_ptr<Clock> clock; // for the time-outs; none: the system clock
    // Trusted besides the system's certificate authorities (a local test server), in PEM.
    // Verification itself is never relaxed.
    QList<QByteArray> extraCaCertificates;
};

// The HTTP client of the REST server. Every failure leaves it as ApiFailure: the server's
// refusals with its code and status, everything else as "connection_error" with status 0.
// Redirects are never followed. Tokens are never logged.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 uploadLimitBytes = upload_limits::maxFileBytes;

    explicit ApiClient(ApiClientOptions options, QObject *parent = nullptr);
    ~ApiClient() override;

    std::optional<QString> sessionToken() const { return adopted; }
    void adoptSessionToken(std::optional<QString> token) { adopted = std::move(token); }

    // path: already encoded, starting with "/" (see segment). Answers the decoded JSON of the
    // answer, or null for an empty one.
    QCoro::Task<nlohmann::json> request(QByteArray method, QString path, ApiRequestOptions options = {});
    // The raw bytes of a GET with the adopted token; more than maxBytes fail with
    // "response_too_large" while they arrive.
    QCoro::Task<QByteArray> bytes(QString path, qint64 maxBytes);
    // A multipart POST to "/documents" with one part "file"; only the given token is sent.
    QCoro::Task<nlohmann::json> upload(CapturedFile file, QString idempotencyKey,
                                       std::optional<QString> sessionToken);

    // The base address without one trailing "/", then path, then the query. Must be https
    // without user information, else "connection_error".
    QUrl uri(const QString &path, const ApiQuery &query = {}) const;
    // The answer of a request: below 300 its JSON (null when empty); from 300 on ApiFailure
    // with the body's "code" or "generic_error", and the status.
    static nlohmann::json decode(int status, const QByteArray &body);

    // One identifier as a path segment, percent-encoded so that it stays one segment. An
    // identifier that cannot be one (empty, "." or "..") is an ArgumentError naming parameter.
    static QString segment(const QString &identifier, const QString &parameter);

    // Aborts what is in flight; later calls fail with "connection_error".
    void dispose();

private:
    struct Answer
    {
        int status = 0;
        QByteArray body;
    };
    // The longest JSON answer taken.
    static constexpr qint64 maxJsonBytes = 8 * 1024 * 1024;

    // 75 s for asking an explanation, 30 s for everything else.
    static std::chrono::milliseconds requestTimeout(const QByteArray &method, const QString &path);
    static platform::supabase::HttpRequest prepare(QByteArray method, const QUrl &url,
                                                   const std::optional<QString> &token);
    // An HTTP answer of at most maxBytes. None, or a body that outgrows the bound while it
    // arrives, is an ApiFailure ("connection_error", "response_too_large").
    QCoro::Task<Answer> send(platform::supabase::HttpRequest request, std::chrono::milliseconds timeout,
                             qint64 maxBytes);
    // The decoded JSON of an answer of at most maxJsonBytes (see decode).
    QCoro::Task<nlohmann::json> sendForJson(platform::supabase::HttpRequest request,
                                            std::chrono::milliseconds timeout);

    QString base;
    std::shared_ptr<Clock> clock;
    platform::supabase::HttpTransport transport;
    std::optional<QString> adopted;
};
