/*
 * Talks to a Supabase project over HTTP: sign-in, table queries, remote procedures, file storage
 * and functions. Client builds the base request and owns the transport; the other classes add
 * path, headers and body and turn failed answers into their own error types. Outside the sign-in
 * calls, the token comes from Client::bearer(), which may refresh the session before the request
 * goes out. AuthClient holds that session, and a refresh in progress is announced by a flag and a
 * signal so that other callers wait for it. The client can be destroyed while a coroutine is
 * suspended, which is why many keep a QPointer and test it after waiting.
 */
#include "platform/supabase/client.h"
#include "platform/json/json_text.h"
#include "platform/diagnostics/logging.h"

#include <QDateTime>

#include <QCoroSignal>

namespace platform::supabase {

using nlohmann::json;

namespace {

// The request with its verb and body. The body goes even when empty, except with a GET.
HttpRequest withBody(QByteArray verb, HttpRequest request, QByteArray body)
{
    request.verb = std::move(verb);
    request.body = std::move(body);
    return request;
}

// A token with this much time left or less counts as due for a refresh, so that it does not run
// out on the way to the service.
constexpr qint64 refreshMarginSeconds = 60;
// Wider than the margin by one ticker interval of 30 seconds. With 91 seconds left a tick does
// nothing; the next one finds 61, refreshes, and the old token is still outside the 60-second
// margin, so requests seldom have to wait for a refresh.
constexpr qint64 tickerLookaheadSeconds = 90;

// Not derived from json::exception, so a handler for parse errors does not catch it and
// parseAnswer can tell the two cases apart.
struct TooDeep
{};

// Parses text, refusing nesting deeper than maxJsonDepth before it is built; throws
// json::parse_error for text that is not JSON and TooDeep.
json parseBounded(const QByteArray &text)
{
    // The parser reports the outermost bracket with depth 0, so maxJsonDepth levels pass and the
    // next opening bracket throws.
    const json::parser_callback_t depthCheck = [](int depth, json::parse_event_t event, json &) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)
            && depth >= maxJsonDepth)
            throw TooDeep();
        // True keeps the element; false would drop it silently from the result.
        return true;
    };
    return json::parse(text.constData(), text.constData() + text.size(), depthCheck);
}

// An error answer: its details when it is JSON, else null.
json parseBody(const QByteArray &body)
{
    return parseJsonBounded(body);
}

// The answer of a call that succeeded: null when empty; throws InvalidResponseError when it is
// not JSON or nested too deeply.
json parseAnswer(const HttpResponse &response)
{
    // An empty body is a success with nothing to tell, whereas the parser would report it as an
    // error.
    if (response.body.isEmpty())
        return nullptr;
    try {
        return parseBounded(response.body);
    } catch (const TooDeep &) {
        throw InvalidResponseError(response.status, QStringLiteral("answer nested too deeply"));
    } catch (const json::exception &) {
        throw InvalidResponseError(response.status, QStringLiteral("answer is not JSON"));
    }
}

// Rows as the REST interface answers them: an array (none for an empty answer).
json rowsOf(const HttpResponse &response)
{
    // A body holding the JSON word null is read as no rows too, since it parses to the same value
    // as an empty answer.
    json rows = parseAnswer(response);
    if (rows.is_null())
        return json::array();
    if (!rows.is_array())
        throw InvalidResponseError(response.status, QStringLiteral("rows answer is no array"));
    return rows;
}

// The library's dump throws on strings that are not UTF-8; text from a QString must therefore go
// in through toStdString, which encodes it so.
QByteArray dump(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// The kind chosen here decides what becomes of a session: exchangeRefresh drops it on Api and
// keeps it on RetryableFetch.
AuthError authErrorFrom(const HttpResponse &response)
{
    if (!response.answered())
        return AuthError(AuthError::Kind::RetryableFetch, 0, {}, response.transportError);
    // These statuses come from a gateway that could not reach the service, so they say nothing
    // about the token. A 503 during a refresh leaves the user signed in; a 400 does not.
    if (response.status == 502 || response.status == 503 || response.status == 504)
        return AuthError(AuthError::Kind::RetryableFetch, response.status, {}, {});
    const json body = parseBody(response.body);
    // The service names its fields differently from one endpoint to another, so the first filled
    // one counts. For an answer with only error "invalid_grant" and an error_description, these
    // become code and message.
    QString code = json_text::textOrEmpty(body, "error_code");
    if (code.isEmpty())
        code = json_text::textOrEmpty(body, "code");
    if (code.isEmpty())
        code = json_text::textOrEmpty(body, "error");
    QString message = json_text::textOrEmpty(body, "msg");
    if (message.isEmpty())
        message = json_text::textOrEmpty(body, "message");
    if (message.isEmpty())
        message = json_text::textOrEmpty(body, "error_description");
    return AuthError(AuthError::Kind::Api, response.status, code, message);
}

// The status named in the body wins over the one of the HTTP answer: HTTP 400 with statusCode
// "404" gives "404", and without that field "400". An empty status means that no answer came.
StorageError storageErrorFrom(const HttpResponse &response)
{
    if (!response.answered())
        return StorageError({});
    // Bounded by the transport's error bound; only the status it may name is read.
    const json body = parseBody(response.body);
    QString status;
    if (body.is_object() && body.contains("statusCode")) {
        const json &value = body["statusCode"];
        if (value.is_string())
            status = QString::fromStdString(value.get<std::string>());
        else if (value.is_number_integer())
            status = QString::number(value.get<qint64>());
    }
    if (status.isEmpty())
        status = QString::number(response.status);
    return StorageError(status);
}

// Callers have already ruled out a missing answer. When the body names no code, as with an answer
// to HEAD, which has no body, the HTTP status stands in for it.
PostgrestError postgrestErrorFrom(const HttpResponse &response)
{
    const json body = parseBody(response.body);
    QString code = json_text::textOrEmpty(body, "code");
    if (code.isEmpty())
        code = QString::number(response.status);
    return PostgrestError(response.status, code, json_text::textOrEmpty(body, "message"),
                          json_text::textOrEmpty(body, "details"), json_text::textOrEmpty(body, "hint"));
}

// A value inside an or=(...) list: quoted, with the characters that end a quoted value escaped.
QString quoteListValue(const QString &value)
{
    // Backslashes must be doubled first. In the other order the backslash put before a quote would
    // be doubled as well, and the quote would end the value early.
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Asks PostgREST to answer with the rows it wrote. Without it a write answers an empty body, and
// update, insert and remove would report no rows.
QList<QByteArray> representation()
{
    return {"return=representation"};
}

} // namespace

// Unlike parseJsonBounded, this keeps failure apart from content: the text null gives a JSON null,
// while empty or broken text gives std::nullopt.
std::optional<json> parseJsonWithin(const QByteArray &text)
{
    try {
        return parseBounded(text);
    } catch (const TooDeep &) {
        // nested past the bound: no JSON to us
        return std::nullopt;
    } catch (const json::exception &) {
        // not JSON: the caller says so
        return std::nullopt;
    }
}

// Empty, broken and too deeply nested text all end as null, so use this only where the reason does
// not matter.
json parseJsonBounded(const QByteArray &text)
{
    if (text.isEmpty())
        return nullptr;
    try {
        return parseBounded(text);
    } catch (const TooDeep &) {
        // nested past the bound: no JSON to us
        return nullptr;
    } catch (const json::exception &) {
        // not JSON: the caller says so
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------- records

AuthUser AuthUser::fromJson(const json &object)
{
    // The id is the one required field; without it there is no user, and the caller gets an
    // AuthError.
    const QString id = json_text::textOrEmpty(object, "id");
    if (id.isEmpty())
        throw AuthError(AuthError::Kind::InvalidTokenResponse, 0, {}, QStringLiteral("no user"));
    AuthUser user;
    user.id = id;
    user.email = json_text::textOf(object, "email");
    user.emailConfirmedAt = json_text::textOf(object, "email_confirmed_at");
    if (!user.emailConfirmedAt)
        user.emailConfirmedAt = json_text::textOf(object, "confirmed_at");
    user.lastSignInAt = json_text::textOf(object, "last_sign_in_at");
    const auto metadata = object.find("user_metadata");
    if (metadata != object.end() && metadata->is_object())
        user.userMetadata = *metadata;
    // The whole object is kept because toJson saves this copy; fields not read here survive being
    // stored and restored.
    user.raw = object;
    return user;
}

// Uses the field names of the service's token answer, so that fromJson reads both. The expiry is
// saved as a point in time, which stays right however long the program was closed.
json AuthSession::toJson() const
{
    return json{{"access_token", accessToken.toStdString()},
                {"refresh_token", refreshToken.toStdString()},
                {"token_type", tokenType.toStdString()},
                {"expires_at", expiresAt},
                {"user", user.raw}};
}

// Reads a token answer as well as a stored session; now is in seconds since the epoch. Whatever is
// incomplete gives std::nullopt, so a session that exists has both tokens, an expiry and a user.
std::optional<AuthSession> AuthSession::fromJson(const json &object, qint64 now)
{
    if (!object.is_object())
        return std::nullopt;
    AuthSession next;
    next.accessToken = json_text::textOrEmpty(object, "access_token");
    next.refreshToken = json_text::textOrEmpty(object, "refresh_token");
    next.tokenType = json_text::textOrEmpty(object, "token_type");
    if (next.accessToken.isEmpty() || next.refreshToken.isEmpty())
        return std::nullopt;
    const auto expiresAt = object.find("expires_at");
    const auto expiresIn = object.find("expires_in");
    // The absolute time is preferred, since expires_in counts from when the answer was given. With
    // now at 1000 and expires_in 3600 the session expires at 4600; with neither field there is no
    // session.
    if (expiresAt != object.end() && expiresAt->is_number())
        next.expiresAt = expiresAt->get<qint64>();
    else if (expiresIn != object.end() && expiresIn->is_number())
        next.expiresAt = now + expiresIn->get<qint64>();
    else
        return std::nullopt;
    const auto user = object.find("user");
    if (user == object.end())
        return std::nullopt;
    try {
        next.user = AuthUser::fromJson(*user);
    } catch (const AuthError &) {
        // a session without a readable user is none
        return std::nullopt;
    }
    return next;
}

// ------------------------------------------------------------------------------------ client

Client::Client(ClientOptions options, QObject *parent)
    : QObject(parent), opts(std::move(options)), transport(opts.extraCaCertificates, opts.startTimer),
      authClient(new AuthClient(this)), storageClient(this), functionsClient(this)
{
    // now() calls the clock without a check, so one must be set here when the options bring none.
    if (!opts.clock)
        opts.clock = [] { return QDateTime::currentSecsSinceEpoch(); };
}

Client::~Client()
{
    // Requests in flight fail now, while every part of the client still exists.
    dispose();
}

// For calls with a JSON answer; file transfers and functions set their own limits.
TransferLimits Client::jsonLimits() const
{
    TransferLimits limits;
    limits.timeout = opts.requestTimeout;
    limits.maxBodyBytes = opts.maxJsonBytes;
    return limits;
}

qint64 Client::now() const
{
    return opts.clock();
}

void Client::dispose()
{
    // Stopped before the transport goes, so that no later tick starts a refresh on it.
    authClient->refreshTicker.stop();
    transport.dispose();
}

void Client::release()
{
    authClient->refreshTicker.stop();
    transport.release();
}

// Sets the headers that do not depend on the session. Authorization is left to the callers, as
// getting the token may mean waiting.
HttpRequest Client::request(const QByteArray &pathAndQuery) const
{
    // A path, query or fragment in the configured URL is dropped, so pathAndQuery has to start
    // with a slash.
    QByteArray base =
        opts.projectUrl
            .toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash)
            .toUtf8();
    HttpRequest request;
    // Strict mode does not repair a malformed address, so callers must hand over names and values
    // already percent-encoded.
    request.url = QUrl::fromEncoded(base + pathAndQuery, QUrl::StrictMode);
    request.setHeader("apikey", opts.publishableKey.toUtf8());
    request.setHeader("X-Client-Info", "vorlind-qt");
    return request;
}

// Answers the session's token, refreshed if due, or the publishable key when nobody is signed in.
QCoro::Task<QByteArray> Client::bearer()
{
    QPointer<Client> self(this);
    if (authClient->session) {
        try {
            const QString token = co_await authClient->validAccessToken();
            co_return token.toUtf8();
        } catch (const AuthError &error) {
            if (!self)
                throw TransportError(QStringLiteral("client disposed"));
            // A refresh that failed leaves the stored token; the service judges it while it has
            // not expired. An expired one would only be refused: the refresh's own failure (no
            // answer, a gateway status) is the reason then, not a session that ended.
            if (authClient->session) {
                // With 40 seconds left and a 503 from the refresh, the old token is still sent.
                // Had it expired, the 503 would be thrown instead.
                if (authClient->session->expiresAt <= now()
                    && error.kind() == AuthError::Kind::RetryableFetch)
                    throw;
                const QByteArray stale = authClient->session->accessToken.toUtf8();
                co_return stale;
            }
        }
    }
    // Also reached when the service refused the refresh: exchangeRefresh has then cleared the
    // session, and the request goes out without a signed-in user.
    co_return opts.publishableKey.toUtf8();
}

// Nothing is sent yet; the request goes out with get, count or another call that returns a task.
Query Client::from(QString table)
{
    return Query(this, std::move(table));
}

QCoro::Task<json> Client::rpc(QString name, json params)
{
    HttpRequest req = request("/rest/v1/rpc/" + encodeSegment(name));
    const QByteArray token = co_await bearer();
    req.setHeader("Authorization", "Bearer " + token);
    req.setHeader("Content-Type", "application/json");
    const TransferLimits limits = jsonLimits();
    const HttpResponse response =
        co_await transport.send(withBody("POST", std::move(req), dump(params)), limits);
    // Checked first, so an oversized answer gets its own error whatever its status.
    if (response.tooLarge)
        throw ResponseTooLargeError(limits.maxBodyBytes);
    if (!response.answered())
        throw TransportError(response.transportError);
    if (!response.ok())
        throw postgrestErrorFrom(response);
    // A procedure may answer a single value, an object or nothing at all, so the result is not
    // forced into rows.
    co_return parseAnswer(response);
}

// -------------------------------------------------------------------------------------- auth

AuthClient::AuthClient(Client *client) : owner(client)
{
    // Only the interval is set here; the timer starts once there is a session and automatic
    // refresh is on.
    refreshTicker.setInterval(std::chrono::seconds(30));
    connect(&refreshTicker, &QTimer::timeout, this, &AuthClient::tick);
}

std::optional<AuthUser> AuthClient::currentUser() const
{
    if (!session)
        return std::nullopt;
    return session->user;
}

// A null body sends none, and no bearer means the publishable key. It must not take its token from
// Client::bearer(): during a refresh that would wait for refreshFinished, which is emitted only
// after this very call has ended.
QCoro::Task<json> AuthClient::call(QByteArray verb, QString path, json body, std::optional<QString> bearer)
{
    HttpRequest req = owner->request("/auth/v1" + path.toUtf8());
    req.setHeader("Authorization",
                  "Bearer " + (bearer ? bearer->toUtf8() : owner->opts.publishableKey.toUtf8()));
    if (!body.is_null())
        req.setHeader("Content-Type", "application/json");
    const QByteArray payload = body.is_null() ? QByteArray() : dump(body);
    const TransferLimits limits = owner->jsonLimits();
    const HttpResponse response =
        co_await owner->transport.send(withBody(verb, std::move(req), payload), limits);
    if (response.tooLarge)
        throw ResponseTooLargeError(limits.maxBodyBytes);
    // A missing answer needs no check of its own, as authErrorFrom turns it into RetryableFetch.
    if (!response.ok())
        throw authErrorFrom(response);
    co_return parseAnswer(response);
}

// Replaces the session in memory and in storage; std::nullopt signs out. Memory comes first, so
// listeners to sessionChanged already see the new state, while the stored copy may lag behind.
QCoro::Task<void> AuthClient::adopt(std::optional<AuthSession> next)
{
    QPointer<AuthClient> self(this);
    session = std::move(next);
    if (session && owner->opts.autoRefreshToken)
        refreshTicker.start();
    else
        refreshTicker.stop();
    Q_EMIT sessionChanged();
    if (SessionStorage *storage = owner->opts.sessionStorage) {
        try {
            if (session)
                co_await storage->persistSession(dump(session->toJson()));
            else
                co_await storage->removePersistedSession();
        } catch (const std::exception &) {
            // The session stays usable in memory; the next change writes it again.
        }
    }
}

// Restores the stored session at start. One with enough time left is used as it is, one near its
// end is refreshed first, and one that cannot be read is removed.
QCoro::Task<void> AuthClient::initialize()
{
    QPointer<AuthClient> self(this);
    SessionStorage *storage = owner->opts.sessionStorage;
    if (!storage)
        co_return;
    std::optional<QString> stored;
    try {
        co_await storage->initialize();
        const bool has = co_await storage->hasAccessToken();
        // The text answered here is the whole session as JSON, not just a token; it is parsed as
        // such below.
        if (has)
            stored = co_await storage->accessToken();
    } catch (const std::exception &) {
        qCDebug(platformLog) << "the stored session could not be read";
        // The stored entry is left alone, so a later start can try again.
        co_return;
    }
    if (!self || !stored)
        co_return;
    const QByteArray bytes = stored->toUtf8();
    // Text that is no JSON parses to null, which fromJson refuses, so broken and incomplete
    // entries take the same branch.
    std::optional<AuthSession> restored = AuthSession::fromJson(parseBody(bytes), owner->now());
    if (!restored) {
        // This also removes the stored entry, or the next start would meet it again.
        co_await adopt(std::nullopt);
        co_return;
    }
    if (restored->expiresAt - owner->now() > refreshMarginSeconds) {
        // Set directly and not through adopt, since storage already holds this very session.
        session = std::move(restored);
        if (owner->opts.autoRefreshToken)
            refreshTicker.start();
        Q_EMIT sessionChanged();
        co_return;
    }
    // Remembered for later because co_await is not allowed inside a catch block.
    std::optional<AuthError::Kind> failure;
    try {
        // On success exchangeRefresh has already adopted the new session. On a refusal it leaves
        // storage alone, because session is still empty here and does not match the token; the
        // code below deals with that.
        co_await grantRefresh(restored->refreshToken);
    } catch (const AuthError &error) {
        failure = error.kind();
    }
    if (!self || !failure)
        co_return;
    if (*failure == AuthError::Kind::RetryableFetch) {
        // Offline at start: keep the stored session; the next request refreshes it.
        session = std::move(restored);
        Q_EMIT sessionChanged();
    } else {
        // The service refused the token or gave an unusable answer, so the stored session is given
        // up.
        co_await adopt(std::nullopt);
    }
}

// First half of signing in by e-mail: it only asks for a code and changes no session. verifyOtp
// completes it.
QCoro::Task<void> AuthClient::signInWithOtp(QString email, bool createUser, json data,
                                            std::optional<QString> captchaToken)
{
    json body{{"email", email.toStdString()}, {"create_user", createUser}};
    if (!data.is_null())
        body["data"] = data;
    if (captchaToken)
        body["gotrue_meta_security"] = json{{"captcha_token", captchaToken->toStdString()}};
    co_await call("POST", QStringLiteral("/otp"), body, std::nullopt);
}

// Gives std::nullopt when the answer holds no session or the client is gone; a code the service
// refuses arrives as an AuthError from call.
QCoro::Task<std::optional<AuthSession>> AuthClient::verifyOtp(QString email, QString token)
{
    QPointer<AuthClient> self(this);
    const json body{{"type", "email"}, {"email", email.toStdString()}, {"token", token.toStdString()}};
    const json answer = co_await call("POST", QStringLiteral("/verify"), body, std::nullopt);
    if (!self)
        co_return std::nullopt;
    std::optional<AuthSession> next = AuthSession::fromJson(answer, owner->now());
    if (!next)
        co_return std::nullopt;
    co_await adopt(next);
    co_return next;
}

// Wraps exchangeRefresh so that others can wait for it. Any exception is held back until the flag
// is down and the signal is out; otherwise one failed refresh would leave the waiters in
// validAccessToken suspended.
QCoro::Task<AuthSession> AuthClient::grantRefresh(QString refreshToken)
{
    QPointer<AuthClient> self(this);
    // Set before the first wait, so a caller that comes in meanwhile sees it.
    refreshing = true;
    std::exception_ptr failure;
    std::optional<AuthSession> result;
    try {
        result = co_await exchangeRefresh(refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Lowered before the signal, because the woken callers test it at once. By now the new
        // session is in place for them to read.
        refreshing = false;
        Q_EMIT refreshFinished();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return *result;
}

// Trades the refresh token for a new session and adopts it. Only grantRefresh should call this, or
// nobody would know that a refresh is running.
QCoro::Task<AuthSession> AuthClient::exchangeRefresh(QString refreshToken)
{
    QPointer<AuthClient> self(this);
    json answer;
    std::optional<AuthError> refused;
    try {
        const json body{{"refresh_token", refreshToken.toStdString()}};
        answer = co_await call("POST", QStringLiteral("/token?grant_type=refresh_token"), body, std::nullopt);
    } catch (const AuthError &error) {
        refused = error;
    }
    if (refused) {
        // The session may have changed while the request was under way. If the user signed in anew
        // meanwhile, the refusal concerns the old token only, and the new session stays.
        if (self && refused->kind() == AuthError::Kind::Api && session
            && session->refreshToken == refreshToken)
            co_await adopt(std::nullopt); // the service refused the session
        throw *refused;
    }
    if (!self)
        throw AuthError(AuthError::Kind::SessionMissing, 0, {}, QStringLiteral("disposed"));
    std::optional<AuthSession> next = AuthSession::fromJson(answer, owner->now());
    // The 500 is set here, not sent by the service, whose answer counted as a success. The current
    // session is left as it was.
    if (!next)
        throw AuthError(AuthError::Kind::InvalidTokenResponse, 500, {},
                        QStringLiteral("refresh answered no session"));
    co_await adopt(next);
    co_return *next;
}

// Needs no current session: the token alone is enough, and success adopts the session it yields.
QCoro::Task<AuthSession> AuthClient::setSessionFromRefreshToken(QString refreshToken)
{
    co_return co_await grantRefresh(std::move(refreshToken));
}

// Refreshes whatever time is left and does not wait for a refresh already running, so callers have
// to check that themselves, as tick does.
QCoro::Task<AuthSession> AuthClient::refreshSession()
{
    if (!session)
        throw AuthError(AuthError::Kind::SessionMissing, 400, {}, QStringLiteral("no session"));
    co_return co_await grantRefresh(session->refreshToken);
}

// The token to send with a request. When a refresh is needed and fails, its AuthError goes to the
// caller.
QCoro::Task<QString> AuthClient::validAccessToken()
{
    QPointer<AuthClient> self(this);
    // A loop, because one signal wakes several waiters and the first of them may start another
    // refresh before the next one runs.
    while (self && refreshing)
        co_await qCoro(this, &AuthClient::refreshFinished);
    if (!self || !session)
        throw AuthError(AuthError::Kind::SessionMissing, 400, {}, QStringLiteral("no session"));
    // 61 seconds left is enough; 60 leads to a refresh.
    if (session->expiresAt - owner->now() > refreshMarginSeconds) {
        // A copy first: co_return of a member would move it out of the session.
        const QString current = session->accessToken;
        co_return current;
    }
    const AuthSession next = co_await grantRefresh(session->refreshToken);
    co_return next.accessToken;
}

void AuthClient::tick()
{
    // The test of refreshing keeps a tick from sending the same refresh token a second time while
    // a request is renewing it.
    if (!session || refreshing || session->expiresAt - owner->now() > tickerLookaheadSeconds)
        return;
    // Started without awaiting: its failure is the next request's matter.
    [](QPointer<AuthClient> self) -> QCoro::Task<void> {
        // The pointer comes in as a parameter, not a capture: captures belong to the lambda
        // object, which is gone after this statement, while parameters are kept in the coroutine's
        // frame.
        try {
            if (self)
                co_await self->refreshSession();
        } catch (const std::exception &) {
            qCDebug(platformLog) << "refreshing the session failed";
        }
    }(QPointer<AuthClient>(this));
}

// Asks the service for the user as it is now, and updates the session's copy when that still fits.
QCoro::Task<AuthUser> AuthClient::getUser()
{
    QPointer<AuthClient> self(this);
    const QString token = co_await validAccessToken();
    const json answer = co_await call("GET", QStringLiteral("/user"), nullptr, token);
    AuthUser user = AuthUser::fromJson(answer);
    // While the answer was on its way the session may have been refreshed, ended or replaced. Then
    // the caller still gets the user, but the session is not touched.
    if (self && session && session->user.id == user.id && session->accessToken == token) {
        session->user = user;
        // Adopting the changed session announces it and stores it again.
        co_await adopt(session);
    }
    co_return user;
}

// Sends the new metadata and takes over the user the service answers, under the same test as
// getUser.
QCoro::Task<AuthUser> AuthClient::updateUserData(json data)
{
    QPointer<AuthClient> self(this);
    const QString token = co_await validAccessToken();
    const json body{{"data", std::move(data)}};
    const json answer = co_await call("PUT", QStringLiteral("/user"), body, token);
    AuthUser user = AuthUser::fromJson(answer);
    if (self && session && session->user.id == user.id && session->accessToken == token) {
        session->user = user;
        co_await adopt(session);
    }
    co_return user;
}

// Signs out here first and tells the service afterwards. If that call fails the caller gets the
// error, but the session is already gone on this side.
QCoro::Task<void> AuthClient::signOut()
{
    QPointer<AuthClient> self(this);
    if (!session)
        co_return;
    // Copied before adopt clears the session, as the last call still needs it.
    const QString token = session->accessToken;
    co_await adopt(std::nullopt);
    if (!self)
        co_return;
    // The local scope ends this session only; the user's sessions on other devices go on.
    co_await call("POST", QStringLiteral("/logout?scope=local"), nullptr, token);
}

// ------------------------------------------------------------------------------------- query

Query::Query(Client *client, QString table) : owner(client), table(std::move(table)) {}

// Like the other building methods, it only records a parameter and returns the query for chaining.
Query &Query::select(QString columns)
{
    params.append({QStringLiteral("select"), std::move(columns)});
    return *this;
}

// Column status and value open give status=eq.open. The value needs no quotes here, since it runs
// to the end of the parameter.
Query &Query::eq(QString column, QString value)
{
    params.append({std::move(column), QStringLiteral("eq.") + value});
    return *this;
}

// As in SQL, rows where the column is null do not match.
Query &Query::neq(QString column, QString value)
{
    params.append({std::move(column), QStringLiteral("neq.") + value});
    return *this;
}

// Needed for null, which eq cannot find: deleted_at with null gives deleted_at=is.null.
Query &Query::is(QString column, QString value)
{
    params.append({std::move(column), QStringLiteral("is.") + value});
    return *this;
}

// A row passes when at least one condition holds, and the query's other filters still apply.
// Status eq open and owner eq 7 give or=(status.eq."open",owner.eq."7"); unquoted, a comma in a
// value would split the list.
Query &Query::anyOf(QList<Condition> conditions)
{
    QStringList parts;
    for (const Condition &condition : conditions)
        parts.append(condition.column + QLatin1Char('.') + condition.op + QLatin1Char('.')
                     + quoteListValue(condition.value));
    params.append({QStringLiteral("or"), QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')')});
    return *this;
}

// Kept apart from the other parameters because the service expects one order parameter with a
// list. The first call sorts first: name ascending, then id descending, nulls last, give
// name.asc.nullslast,id.desc.nullslast.
Query &Query::order(QString column, bool ascending, bool nullsFirst)
{
    orders.append(column + (ascending ? QLatin1String(".asc") : QLatin1String(".desc"))
                  + (nullsFirst ? QLatin1String(".nullsfirst") : QLatin1String(".nullslast")));
    return *this;
}

// For paging, combine it with order: without one the database may return rows in a different
// sequence each time.
Query &Query::offset(qint64 rows)
{
    params.append({QStringLiteral("offset"), QString::number(rows)});
    return *this;
}

Query &Query::limit(qint64 rows)
{
    params.append({QStringLiteral("limit"), QString::number(rows)});
    return *this;
}

// Gives for instance ?select=id&status=eq.open, or nothing at all without parameters. The sort
// order comes last.
QByteArray Query::queryString() const
{
    QByteArray query;
    auto add = [&query](const QString &key, const QString &value) {
        query += query.isEmpty() ? '?' : '&';
        // Encoding both sides keeps an ampersand or equals sign in a value from starting another
        // parameter.
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    };
    for (const auto &[key, value] : params)
        add(key, value);
    if (!orders.isEmpty())
        add(QStringLiteral("order"), orders.join(QLatin1Char(',')));
    return query;
}

// The way all table requests go; it returns only answers with a success status and leaves their
// body to the caller.
QCoro::Task<HttpResponse> Query::run(const char *verb, QByteArray body, QList<QByteArray> prefer)
{
    Client *client = owner;
    HttpRequest req = client->request("/rest/v1/" + encodeSegment(table) + queryString());
    const QByteArray token = co_await client->bearer();
    req.setHeader("Authorization", "Bearer " + token);
    if (!body.isEmpty())
        req.setHeader("Content-Type", "application/json");
    if (!prefer.isEmpty())
        req.setHeader("Prefer", prefer.join(','));
    const QByteArray method(verb);
    const TransferLimits limits = client->jsonLimits();
    const HttpResponse response =
        co_await client->transport.send(withBody(method, std::move(req), body), limits);
    if (response.tooLarge)
        throw ResponseTooLargeError(limits.maxBodyBytes);
    if (!response.answered())
        throw TransportError(response.transportError);
    if (!response.ok())
        throw postgrestErrorFrom(response);
    co_return response;
}

QCoro::Task<json> Query::get()
{
    // The query may be a temporary that ends before the answer arrives. The copy lives in this
    // coroutine's frame and carries the call through, as in the methods below.
    Query self = *this;
    const QByteArray payload;
    const QList<QByteArray> prefer;
    const HttpResponse response = co_await self.run("GET", payload, prefer);
    json rows = rowsOf(response);
    co_return rows;
}

// Gives the first row and ignores others. It adds no limit of its own, so narrow the query with a
// filter or limit.
QCoro::Task<std::optional<json>> Query::maybeSingle()
{
    Query self = *this;
    const QByteArray payload;
    const QList<QByteArray> prefer;
    const HttpResponse response = co_await self.run("GET", payload, prefer);
    json rows = rowsOf(response);
    if (rows.empty())
        co_return std::nullopt;
    std::optional<json> first(std::move(rows.front()));
    co_return first;
}

// HEAD brings the headers only, so counting transfers no rows; the preference makes the service
// put the total into Content-Range.
QCoro::Task<qint64> Query::count()
{
    Query self = *this;
    const QList<QByteArray> prefer{"count=exact"};
    const QByteArray payload;
    const HttpResponse response = co_await self.run("HEAD", payload, prefer);
    // Content-Range: "0-24/25" or "*/0"
    const QByteArray range = response.header("Content-Range");
    // In "0-24/25" the slash is at index 4 and the total is 25. A missing header, or a total given
    // as *, leaves ok false and ends in the error below, so a failure is never taken for a count
    // of 0.
    const int slash = range.lastIndexOf('/');
    bool ok = false;
    const qint64 total = slash >= 0 ? range.mid(slash + 1).toLongLong(&ok) : 0;
    if (!ok)
        throw PostgrestError(response.status, QString::number(response.status),
                             QStringLiteral("no exact count in the answer"), {}, {});
    co_return total;
}

// Changes the rows that match the filters set before; without a filter that is every row the
// service lets this user change.
QCoro::Task<json> Query::update(json values)
{
    Query self = *this;
    const QByteArray payload = dump(values);
    const QList<QByteArray> prefer = representation();
    const HttpResponse response = co_await self.run("PATCH", payload, prefer);
    json rows = rowsOf(response);
    co_return rows;
}

// Takes one object or an array of them; the answer is an array of the new rows in both cases.
QCoro::Task<json> Query::insert(json values)
{
    Query self = *this;
    const QByteArray payload = dump(values);
    const QList<QByteArray> prefer = representation();
    const HttpResponse response = co_await self.run("POST", payload, prefer);
    json rows = rowsOf(response);
    co_return rows;
}

// The filters choose the rows as in update. The answer holds the deleted rows, an empty array when
// none matched.
QCoro::Task<json> Query::remove()
{
    Query self = *this;
    const QByteArray payload;
    const QList<QByteArray> prefer = representation();
    const HttpResponse response = co_await self.run("DELETE", payload, prefer);
    json rows = rowsOf(response);
    co_return rows;
}

// ----------------------------------------------------------------------------------- storage

QCoro::Task<HttpResponse> StorageClient::run(QByteArray verb, QByteArray path, QByteArray body,
                                             QList<std::pair<QByteArray, QByteArray>> headers,
                                             qint64 maxBytes)
{
    HttpRequest req = owner->request("/storage/v1" + path);
    const QByteArray token = co_await owner->bearer();
    req.setHeader("Authorization", "Bearer " + token);
    for (const auto &[key, value] : headers)
        req.setHeader(key, value);
    // A transfer may take long on a slow line, but not stand still, nor crawl for ever.
    TransferLimits limits;
    limits.timeout = owner->opts.transferTimeout;
    limits.idleTimeout = owner->opts.requestTimeout;
    // Bounds the answer, not the bytes that are sent.
    limits.maxBodyBytes = maxBytes;
    const HttpResponse response =
        co_await owner->transport.send(withBody(verb, std::move(req), body), limits);
    if (response.tooLarge)
        throw ResponseTooLargeError(maxBytes);
    if (!response.ok())
        throw storageErrorFrom(response);
    co_return response;
}

// The file is held in memory as a whole, so maxBytes is the caller's guard against a large one.
QCoro::Task<QByteArray> StorageClient::download(QString bucket, QString path,
                                                std::optional<QString> cacheNonce, qint64 maxBytes)
{
    QByteArray target = "/object/" + encodeSegment(bucket) + '/' + encodeObjectPath(path);
    // A new nonce makes a new address, so a cache on the way cannot answer with an older copy.
    if (cacheNonce)
        target += "?t=" + QUrl::toPercentEncoding(*cacheNonce);
    HttpResponse response =
        co_await run("GET", target, QByteArray(), QList<std::pair<QByteArray, QByteArray>>(), maxBytes);
    // The body is a member of a local, which co_return would copy without the move.
    co_return std::move(response.body);
}

// The token in the address, issued beforehand for this path, permits the upload.
QCoro::Task<void> StorageClient::uploadToSignedUrl(QString bucket, QString path, QString token,
                                                   QByteArray bytes, QString contentType,
                                                   QString cacheControlSeconds)
{
    const QByteArray target = "/object/upload/sign/" + encodeSegment(bucket) + '/' + encodeObjectPath(path)
                              + "?token=" + QUrl::toPercentEncoding(token);
    QList<std::pair<QByteArray, QByteArray>> headers;
    headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType.toUtf8()));
    headers.append(
        std::pair<QByteArray, QByteArray>("Cache-Control", "max-age=" + cacheControlSeconds.toUtf8()));
    // An object already at this path is not overwritten; the service answers with an error.
    headers.append(std::pair<QByteArray, QByteArray>("x-upsert", "false"));
    // The limit concerns the service's short JSON reply, not the size of the upload.
    co_await run("PUT", target, bytes, headers, owner->opts.maxJsonBytes);
}

// Uses the caller's own rights instead of a signed address. With upsert an existing object is
// replaced; without it that is an error.
QCoro::Task<void> StorageClient::upload(QString bucket, QString path, QByteArray bytes, QString contentType,
                                        QString cacheControlSeconds, bool upsert)
{
    const QByteArray target = "/object/" + encodeSegment(bucket) + '/' + encodeObjectPath(path);
    QList<std::pair<QByteArray, QByteArray>> headers;
    headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType.toUtf8()));
    headers.append(
        std::pair<QByteArray, QByteArray>("Cache-Control", "max-age=" + cacheControlSeconds.toUtf8()));
    headers.append(std::pair<QByteArray, QByteArray>("x-upsert", upsert ? "true" : "false"));
    co_await run("POST", target, bytes, headers, owner->opts.maxJsonBytes);
}

QCoro::Task<json> StorageClient::list(QString bucket, QString prefix, int limit, int offset)
{
    // Sorted by name so that pages fit together: limit 100 with offset 100 gives the second
    // hundred. The inner braces become an object because they hold only pairs that start with a
    // string.
    const json body{{"prefix", prefix.toStdString()},
                    {"limit", limit},
                    {"offset", offset},
                    {"sortBy", {{"column", "name"}, {"order", "asc"}}}};
    QList<std::pair<QByteArray, QByteArray>> headers;
    headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    const HttpResponse response = co_await run("POST", "/object/list/" + encodeSegment(bucket), dump(body),
                                               headers, owner->opts.maxJsonBytes);
    json entries = rowsOf(response);
    co_return entries;
}

QCoro::Task<json> StorageClient::remove(QString bucket, QStringList paths)
{
    json prefixes = json::array();
    // These are full object paths, although the service calls the field prefixes.
    for (const QString &path : paths)
        prefixes.push_back(path.toStdString());
    QList<std::pair<QByteArray, QByteArray>> headers;
    headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    json body = json::object();
    body["prefixes"] = prefixes;
    const HttpResponse response = co_await run("DELETE", "/object/" + encodeSegment(bucket), dump(body),
                                               headers, owner->opts.maxJsonBytes);
    json removed = rowsOf(response);
    co_return removed;
}

// --------------------------------------------------------------------------------- functions

QCoro::Task<json> FunctionsClient::invoke(QString name, json body,
                                          QList<std::pair<QByteArray, QByteArray>> headers,
                                          std::chrono::milliseconds timeout)
{
    Client *client = owner;
    HttpRequest req = client->request("/functions/v1/" + encodeSegment(name));
    const QByteArray token = co_await client->bearer();
    req.setHeader("Authorization", "Bearer " + token);
    req.setHeader("Content-Type", "application/json");
    if (!client->opts.functionsRegion.isEmpty())
        req.setHeader("x-region", client->opts.functionsRegion.toUtf8());
    for (const auto &[key, value] : headers)
        req.setHeader(key, value);
    TransferLimits limits;
    // Set per call, since functions may run far longer than an ordinary request.
    limits.timeout = timeout;
    limits.maxBodyBytes = client->opts.maxJsonBytes;
    const HttpResponse response =
        co_await client->transport.send(withBody("POST", std::move(req), dump(body)), limits);
    if (response.tooLarge)
        throw ResponseTooLargeError(limits.maxBodyBytes);
    // Tested before the general case of no answer, so that a timeout keeps its own error.
    if (response.timedOut)
        throw TimeoutError(QStringLiteral("Funktion ") + name);
    if (!response.answered())
        throw FunctionsError(FunctionsError::Kind::Fetch, 0, nullptr);
    // The relay in front of the function marks its own failures with this header, so it is read
    // before the status.
    if (response.header("x-relay-error") == "true")
        throw FunctionsError(FunctionsError::Kind::Relay, response.status, parseBody(response.body));
    if (!response.ok())
        throw FunctionsError(FunctionsError::Kind::Http, response.status, parseBody(response.body));
    json answer = parseAnswer(response);
    // An empty answer, an array or a plain value becomes an empty object, so callers can look up
    // fields without testing the type.
    if (!answer.is_object())
        answer = json::object();
    co_return answer;
}

} // namespace platform::supabase
