/*
 * Serves accounts, documents, folders and explanations from Supabase's auth, tables, storage and
 * functions. Public methods mostly hand an inner coroutine to guarded, signedIn or signedInWith,
 * and the inner one makes the requests. A session is a random local id, liveSessionId, tied to the
 * auth client's current user: verifying a code or restoring creates it, and adoptSession sets the
 * id used by calls without a token. Since a session can end during a wait, it is checked again
 * afterwards. Upload progress is held per idempotency key in uploadStates and, through the keeper,
 * on the device, so a repeated send resumes.
 */
#include "services/backend/supabase_backend.h"

#include "models/document_columns.h"
#include "models/errors.h"
#include "models/json_read.h"
#include "platform/async/for_owner.h"
#include "platform/crypto/secure_random.h"
#include "services/capture/captured_file.h"
#include "services/capture/file_recognition.h"
#include "platform/async/await_all.h"
#include "platform/json/json_text.h"
#include "models/upload_limits.h"
#include "services/logging.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <QCoroTimer>

using nlohmann::json;
using platform::supabase::AuthSession;
using platform::supabase::StorageError;
using json_text::textOf;
using json_text::utf8;

namespace {

constexpr qint64 uploadLimitBytes = upload_limits::maxFileBytes;
// The longest objects taken from storage: an uploaded file is at most the upload limit, the PDF
// made from an uploaded office file may be larger; a page image is far smaller.
constexpr qint64 sourceFileLimitBytes = uploadLimitBytes;
constexpr qint64 originalFileLimitBytes = 2 * uploadLimitBytes;
constexpr qint64 pageImageLimitBytes = 8 * 1024 * 1024;
// Counted in code points, not in QString's UTF-16 units; see cutToCodePoints.
constexpr int searchQueryLimit = 180;
// Reads and updates of documents ask for the same columns, so the rows of both can go through
// documentFromRow.
const QString selectedColumns = QString::fromStdString(documentColumnList(DocumentColumns::read));
// The order matters to categoryCountsInSession, which pairs the counts with these names by index.
// Another entry here adds another request there.
const QStringList categories{QStringLiteral("housing"),   QStringLiteral("finance"),
                             QStringLiteral("insurance"), QStringLiteral("health"),
                             QStringLiteral("work"),      QStringLiteral("authorities"),
                             QStringLiteral("other")};

// The first n code points of text.
QString cutToCodePoints(const QString &text, int n)
{
    // Walks in UTF-16 units and counts a surrogate pair as one point, so the cut never splits a
    // pair. For a letter, a pair and a letter with n = 2, units goes 1, then 3, and left(3) keeps
    // the letter and the whole pair. A lone surrogate counts as one point.
    int units = 0;
    int points = 0;
    while (units < text.size() && points < n) {
        units += text.at(units).isHighSurrogate() && units + 1 < text.size()
                         && text.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
        ++points;
    }
    return text.left(units);
}

// Code-unit order where a text that has C as a proper prefix counts as greater.
bool below(const QString &version, const QString &current)
{
    // Compared as text, not by number: "customer-10" is below "customer-9", and "customer-1" is
    // below "customer-1b".
    return version < current;
}

} // namespace

// Reads consents.<kind>.version from the user's metadata. A missing level, a level that is no
// object and an empty version all give none, so the caller need not tell "never agreed" from
// "unreadable".
std::optional<QString> consentVersionOf(const json &metadata, const char *kind)
{
    // The contains tests must come first in these conditions: on a const json, operator[] with a
    // missing key is undefined behaviour, not null.
    if (!metadata.is_object() || !metadata.contains("consents") || !metadata["consents"].is_object())
        return std::nullopt;
    const json &consents = metadata["consents"];
    if (!consents.contains(kind) || !consents[kind].is_object())
        return std::nullopt;
    const std::optional<QString> version = textOf(consents[kind], "version");
    if (!version || version->isEmpty())
        return std::nullopt;
    return version;
}

// Picks the accepted terms version, from the consent record first and from the flat
// "terms_version" field second. A "customer-" version that is current or newer counts only with a
// complete record. With current "customer-2", a record of "customer-2" that lacks its time is
// passed over, and a flat "customer-2" is refused too, so the result is none; a flat "customer-1"
// is still returned.
std::optional<QString> termsVersionOf(const json &metadata, const QString &current)
{
    const std::optional<QString> t = consentVersionOf(metadata, "terms");
    if (t) {
        // A version at or above the current one needs proof of when and in which language it was
        // accepted. Older versions and those without the prefix are returned as they stand, in the
        // else branch.
        if (t->startsWith(QLatin1String("customer-")) && !below(*t, current)) {
            const json &entry = metadata["consents"]["terms"];
            const std::optional<QString> at = textOf(entry, "at");
            const std::optional<QString> locale = textOf(entry, "locale");
            if (at && Instant::parseIso8601(*at) && locale && !locale->isEmpty())
                return t;
        } else {
            return t;
        }
    }
    // Reached when there is no usable consent record. This field has neither time nor locale, so
    // it may not vouch for a current "customer-" version.
    const std::optional<QString> older = textOf(metadata, "terms_version");
    if (older && !older->isEmpty()
        && (!older->startsWith(QLatin1String("customer-")) || below(*older, current)))
        return older;
    return std::nullopt;
}

// Turns a database or search row into a document after evening out the title and the name of the
// search field. It works on a copy, and a row that is no object is read as an empty one, which
// leaves the verdict to OvraDocument::fromJson.
OvraDocument documentFromRow(const json &row)
{
    json copy = row.is_object() ? row : json::object();
    // A title that is not text is no title to trim or replace: it stays for the record's reader
    // to refuse, as it refuses every value of the wrong type.
    const auto stored = copy.find("title");
    // A missing, null or blank title falls back to the file's name: title "  " with original_name
    // "scan.pdf" becomes "scan.pdf". Other titles lose their outer spaces.
    if (stored == copy.end() || stored->is_null() || stored->is_string()) {
        QString title = textOf(copy, "title").value_or(QString()).trimmed();
        if (title.isEmpty())
            title = textOf(copy, "original_name").value_or(QString());
        copy["title"] = utf8(title);
    }
    // A row may carry its hit under "match"; it is copied to the name the reader uses, unless that
    // name is already taken.
    if (!copy.contains("search_match") && copy.contains("match"))
        copy["search_match"] = copy["match"];
    return OvraDocument::fromJson(copy);
}

// The client is held as a plain pointer and used by nearly every method, so it has to stay alive
// as long as the backend is used. An empty captchaToken is allowed; captcha() then yields no
// token.
SupabaseBackend::SupabaseBackend(platform::supabase::Client *client, CaptchaTokenFunction captchaToken,
                                 SupabaseBackendSettings settings, QObject *parent)
    : QObject(parent), client(client), captchaToken(std::move(captchaToken)), settings(std::move(settings))
{
}

// Compares without regard to case and outer spaces. With no review address configured nothing
// matches; without that test an empty e-mail would equal the empty setting and take the review
// path.
bool SupabaseBackend::isReviewEmail(const QString &email, const QString &reviewEmail)
{
    const QString wanted = reviewEmail.trimmed().toLower();
    return !wanted.isEmpty() && email.trimmed().toLower() == wanted;
}

// Twelve random bytes give "s-" and 24 hexadecimal digits. The id is made on the device and is not
// the server's access token; it tells one sign-in from the next, even for the same user.
QString SupabaseBackend::newSessionId() const
{
    return QStringLiteral("s-") + QString::fromLatin1(platform::crypto::secureRandomBytes(12).toHex());
}

// Settles which session a call runs under: the token given, otherwise the adopted id. Either must
// equal the live id, and the auth client must have a user, or the call ends with 401. An id that
// was adopted but never made live by a sign-in or a restore is therefore not enough. The returned
// pair is what checkSession compares against after a wait.
SupabaseBackend::SessionPair SupabaseBackend::resolve(const std::optional<QString> &token) const
{
    const std::optional<QString> id = token ? token : adoptedSessionId;
    const std::optional<platform::supabase::AuthUser> user = client->auth().currentUser();
    if (!id || !liveSessionId || *id != *liveSessionId || !user)
        throw ApiFailure::unauthorized(401);
    return SessionPair{*id, user->id};
}

// Repeats the test of resolve() for a session settled earlier. It looks at the live id and not at
// the adopted one, so a call with an explicit token is not upset by a later adoption. After a
// revocation the live id is empty, which equals no id, and the call ends with 401.
void SupabaseBackend::checkSession(const SessionPair &pair) const
{
    if (liveSessionId != pair.sessionId)
        throw ApiFailure::unauthorized(401);
    // The id alone does not settle it: the auth client could have lost its user or hold another
    // one while the local id is unchanged.
    const std::optional<platform::supabase::AuthUser> user = client->auth().currentUser();
    if (!user || user->id != pair.userId)
        throw ApiFailure::unauthorized(401);
}

// Only sets the default for calls without a token. The id is not checked here; resolve() does that
// when a call is made. Adopting none also forgets upload progress in memory, while the records on
// the device stay for a later sign-in.
void SupabaseBackend::adoptSession(std::optional<QString> sessionId)
{
    adoptedSessionId = sessionId;
    if (!sessionId)
        uploadStates.clear();
}

// Failures are logged and swallowed, because the callers have already settled their outcome: a
// revoked session, a deleted account or a sign-in being undone must not turn into a sign-out
// error.
QCoro::Task<void> SupabaseBackend::signOutClient()
{
    try {
        co_await client->auth().signOut();
    } catch (...) {
        qCDebug(servicesLog) << "signing out at the server failed";
    }
}

// Ends the live session, and only that one: a late revocation of an earlier session finds another
// live id and does nothing. A token of none is not replaced by the adopted id, as resolve() would
// do, so it does not end a live session.
QCoro::Task<void> SupabaseBackend::revokeSession(std::optional<QString> sessionToken)
{
    if (sessionToken != liveSessionId)
        co_return;
    // Local state goes before the wait for the server. Calls still waiting for an answer then fail
    // checkSession at once, and the session is over here even if the server cannot be reached.
    liveSessionId.reset();
    if (adoptedSessionId == sessionToken)
        adoptedSessionId.reset();
    uploadStates.clear();
    co_await signOutClient();
}

QCoro::Task<BackendCapabilities> SupabaseBackend::capabilities()
{
    // The flags are given by position, so a change to the field order of BackendCapabilities must
    // be carried over here.
    co_return BackendCapabilities{true, false, true, false, true};
}

// Sign-in here goes by e-mail code, so this call and the four after it refuse at once with status
// 0, as no server was asked. The co_return after the throw makes the function a coroutine: the
// failure is stored in the task and surfaces when it is awaited, not at the call.
QCoro::Task<SignInResult> SupabaseBackend::login(QString, QString)
{
    throw ApiFailure::registrationUnavailable(0);
    co_return {};
}

QCoro::Task<SignInResult> SupabaseBackend::registerAccount(QString, QString, QString, std::optional<QString>)
{
    throw ApiFailure::registrationUnavailable(0);
    co_return {};
}

QCoro::Task<SignInResult> SupabaseBackend::registerVerified(QString, QString, QString, QString, QString,
                                                            std::optional<QString>)
{
    throw ApiFailure::registrationUnavailable(0);
    co_return {};
}

QCoro::Task<QString> SupabaseBackend::requestEmailCode(QString, QString, EmailCodePurpose)
{
    throw ApiFailure::registrationUnavailable(0);
    co_return {};
}

QCoro::Task<void> SupabaseBackend::resetPassword(QString, QString, QString, QString)
{
    throw ApiFailure::registrationUnavailable(0);
    co_return;
}

// Calls a server function and turns its FunctionsError into the app's ApiFailure. Other exceptions
// pass unchanged, which is why complete() handles TimeoutError itself.
QCoro::Task<json> SupabaseBackend::invoke(QString name, json body, std::chrono::milliseconds timeout,
                                          QList<std::pair<QByteArray, QByteArray>> headers)
{
    std::exception_ptr failure;
    try {
        json answer = co_await client->functions().invoke(name, body, headers, timeout);
        co_return answer;
    } catch (const platform::supabase::FunctionsError &error) {
        // Kept and thrown below, outside the handler. The last line is reached only with failure
        // set, since a success has already returned.
        failure = std::make_exception_ptr(mapFunctionFailure(error));
    }
    std::rethrow_exception(failure);
}

// Gets a human-check token if it can. With no function set, or when the function fails, the answer
// is none and the sign-in request goes out without a token, leaving the decision to the server.
QCoro::Task<std::optional<QString>> SupabaseBackend::captcha()
{
    if (!captchaToken)
        co_return std::nullopt;
    try {
        const QString token =
            co_await captchaToken(settings.captchaSiteKey, settings.captchaBaseUrl, std::chrono::seconds(20));
        co_return token;
    } catch (...) {
        qCDebug(servicesLog) << "no human-check token could be had";
        co_return std::nullopt;
    }
}

// Gives the signed-in user of the auth client a local session id after a start. Repeated calls
// return the same id while the session lasts; without a session the live id is dropped, so older
// ids stop working. The id is returned but not adopted: that is the caller's step.
QCoro::Task<std::optional<QString>> SupabaseBackend::restoreSession()
{
    if (!client->auth().currentSession()) {
        liveSessionId.reset();
        co_return std::nullopt;
    }
    if (!liveSessionId)
        liveSessionId = newSessionId();
    const std::optional<QString> live = liveSessionId;
    co_return live;
}

// The arguments are moved into the inner coroutine, which keeps them for the length of its waits,
// and guarded handles its failures with apiFailures().
QCoro::Task<void> SupabaseBackend::requestSignInCode(QString email, QString locale)
{
    return guarded(requestSignInCodeUnguarded(std::move(email), std::move(locale)), apiFailures());
}

QCoro::Task<void> SupabaseBackend::requestSignInCodeUnguarded(QString email, QString locale)
{
    // No code is mailed for the review address; its code is judged by the "review-login" function
    // in reviewSignIn. The caller sees the same success as for a code that was sent.
    if (isReviewEmail(email, settings.reviewEmail))
        co_return;
    QCoro::Task<std::optional<QString>> solving = forBackend(captcha());
    const std::optional<QString> token = co_await std::move(solving);
    // The language goes along as user data of the request; verifyBody writes it to the account's
    // row at the first sign-in.
    const json data{{"locale", utf8(locale)}};
    const QString address = email.trimmed();
    co_await client->auth().signInWithOtp(address, true, data, token);
}

// Trades the review address and its code for a refresh token at the "review-login" function, then
// lets the auth client build a normal session from it. Sign-in and account deletion both use it
// where other users go through verifyOtp.
QCoro::Task<AuthSession> SupabaseBackend::reviewSignIn(QString code)
{
    json answer;
    std::optional<ApiFailure> refused;
    try {
        const json body{{"email", utf8(settings.reviewEmail.trimmed().toLower())},
                        {"code", utf8(code.trimmed())}};
        const QString name = QStringLiteral("review-login");
        QCoro::Task<json> invoking = forBackend(invoke(name, body));
        answer = co_await std::move(invoking);
    } catch (const ApiFailure &failure) {
        // A failure to make the session is not the user's mistake, so it is shown as an
        // unavailable provider with the same status. Other refusals keep their code.
        refused = failure.code() == QLatin1String("review_session_failed")
                      ? ApiFailure(QString(api_codes::providerUnavailable), failure.status())
                      : failure;
    }
    if (refused)
        throw *refused;
    // An answer without a refresh token is treated like a wrong code, since there is nothing to
    // build a session from.
    const std::optional<QString> refresh = textOf(answer, "refresh_token");
    if (!refresh || refresh->isEmpty())
        throw ApiFailure(QString(api_codes::invalidVerificationCode), 400);
    const AuthSession session = co_await client->auth().setSessionFromRefreshToken(*refresh);
    co_return session;
}

QCoro::Task<SignInResult> SupabaseBackend::verifySignInCode(QString code, QString email, QString languageCode)
{
    return guarded(verifyBody(std::move(code), std::move(email), std::move(languageCode)), apiFailures());
}

// Signs in with a code in this order: get the auth session, make a new local id live, write the
// language if this is the first sign-in, read the account. A failed language write is tolerated; a
// failed account read undoes the sign-in. The caller receives the id in the result and has to
// adopt it, because adoptedSessionId is not touched here.
QCoro::Task<SignInResult> SupabaseBackend::verifyBody(QString code, QString email, QString languageCode)
{
    std::optional<AuthSession> session;
    if (isReviewEmail(email, settings.reviewEmail)) {
        QCoro::Task<AuthSession> signingIn = forBackend(reviewSignIn(code));
        session = co_await std::move(signingIn);
    } else {
        const QString address = email.trimmed();
        const QString trimmedCode = code.trimmed();
        auto verifying = forBackend(client->auth().verifyOtp(address, trimmedCode));
        session = co_await std::move(verifying);
    }
    if (!session)
        throw ApiFailure(QString(api_codes::invalidVerificationCode), 400);
    // The new id replaces the former live one, so calls still waiting under the former session
    // fail checkSession. The upload states in memory belong to that session and go with it.
    const QString sessionId = newSessionId();
    liveSessionId = sessionId;
    uploadStates.clear();
    const platform::supabase::AuthUser user = session->user;

    // First sign-in: write the account's language.
    const std::optional<Instant> confirmed =
        user.emailConfirmedAt ? Instant::parseIso8601(*user.emailConfirmedAt) : std::nullopt;
    const std::optional<Instant> lastSignIn = user.lastSignInAt ? Instant::parseIso8601(*user.lastSignInAt)
                                                                : std::nullopt;
    // Confirmation and last sign-in lie within 60,000,000 microseconds, one minute, only when this
    // code also confirmed the address. Confirmed at 10:00:00 and signed in at 10:00:05 differ by
    // 5,000,000, so the language is written; a sign-in the next day leaves the stored one alone.
    // If either time is missing or unreadable, nothing is written.
    if (confirmed && lastSignIn
        && std::abs(confirmed->microsecondsSinceEpoch() - lastSignIn->microsecondsSinceEpoch())
               < 60'000'000) {
        try {
            const json change{{"locale", utf8(languageCode)}};
            auto updating = forBackend(client->from(QStringLiteral("accounts"))
                                           .eq(QStringLiteral("user_id"), user.id)
                                           .update(change));
            co_await std::move(updating);
        } catch (const OwnerGone &) {
            // Passed on ahead of the general handler, which would otherwise swallow it and let the
            // method carry on with members of a backend that is gone.
            throw;
        } catch (...) {
            qCDebug(servicesLog) << "the account's language was not saved at the server";
        }
    }

    std::exception_ptr readFailure;
    OvraUser account;
    try {
        // The address typed by the user stands in when the auth user has none.
        QCoro::Task<OvraUser> reading = forBackend(readUser(user.id, user.email.value_or(email)));
        account = co_await std::move(reading);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        // Stored instead of handled here, because undoing the sign-in needs co_await, which C++
        // does not allow inside a catch handler.
        readFailure = std::current_exception();
    }
    if (readFailure) {
        // Without an account the sign-in must not half stand: the live id goes first, then the
        // auth client's session, and then the caller gets the original failure.
        liveSessionId.reset();
        co_await signOutClient();
        std::rethrow_exception(readFailure);
    }
    co_return SignInResult{sessionId, account};
}

QCoro::Task<void> SupabaseBackend::requestReauthCode(std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::requestReauthCodeInSession);
}

// Sends a fresh code to the signed-in user, to be handed to deleteAccount as its confirmation. For
// the review address nothing is sent, since reviewSignIn checks that code.
QCoro::Task<void> SupabaseBackend::requestReauthCodeInSession(Session session)
{
    // Dereferenced without a test, so this may run only while the auth client has a user, which
    // resolve() demands. The other methods that take a Session and read the e-mail rely on the
    // same.
    const std::optional<QString> email = client->auth().currentUser()->email;
    if (!email || email->isEmpty())
        throw ApiFailure::unauthorized(401);
    if (!isReviewEmail(*email, settings.reviewEmail)) {
        const std::optional<QString> token = co_await session.after(captcha());
        co_await session.after(client->auth().signInWithOtp(*email, false, nullptr, token));
    }
}

// Finds the version of the AI consent that still holds. One row decides, the first in the order by
// id: if it has an end date, no consent is in force, whatever the user's other rows say.
QCoro::Task<std::optional<QString>> SupabaseBackend::aiConsentInForce(QString userId)
{
    try {
        const std::optional<json> row = co_await client->from(QStringLiteral("ai_consents"))
                                            .select(QStringLiteral("version,ended_at"))
                                            .eq(QStringLiteral("user_id"), userId)
                                            .order(QStringLiteral("id"), false, false)
                                            .limit(1)
                                            .maybeSingle();
        // "ended_at" is in the select list, so the lookup on the const row finds its key. Null
        // there means the consent has not ended.
        if (!row || !(*row)["ended_at"].is_null())
            co_return std::nullopt;
        const std::optional<QString> version = textOf(*row, "version");
        co_return version;
    } catch (const platform::supabase::PostgrestError &) {
        // Other kinds of failure, such as a lost connection, are not caught and reach the caller.
        co_return std::nullopt; // an unreadable table means no consent in force
    }
}

// Puts the account together from three places: the "accounts" row shows that the account exists,
// the auth user's metadata holds the health and terms consents, and "ai_consents" holds the AI
// consent.
QCoro::Task<OvraUser> SupabaseBackend::readUser(QString userId, QString email)
{
    auto selecting = forBackend(client->from(QStringLiteral("accounts"))
                                    .select(QStringLiteral("locale"))
                                    .eq(QStringLiteral("user_id"), userId)
                                    .limit(1)
                                    .maybeSingle());
    const std::optional<json> row = co_await std::move(selecting);
    // A user known to auth but without an account row counts as not signed in. During a sign-in
    // this makes verifyBody undo the new session.
    if (!row)
        throw ApiFailure::unauthorized(401);
    // Read after the wait, as the user may have changed or gone meanwhile; without one the
    // metadata is empty and both consents come out as none.
    const std::optional<platform::supabase::AuthUser> user = client->auth().currentUser();
    const json metadata = user ? user->userMetadata : json::object();
    OvraUser account;
    account.id = userId;
    account.email = email;
    account.healthConsentVersion = consentVersionOf(metadata, "health");
    account.termsVersion = termsVersionOf(metadata, settings.customerTermsVersion);
    account.aiConsentVersion = co_await aiConsentInForce(userId);
    co_return account;
}

QCoro::Task<OvraUser> SupabaseBackend::readAccount(std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::readAccountInSession);
}

QCoro::Task<OvraUser> SupabaseBackend::readAccountInSession(Session session)
{
    // A missing address is no obstacle to reading the account, unlike in the methods that need it
    // to send or check a code.
    const QString email = client->auth().currentUser()->email.value_or(QString());
    OvraUser account = co_await session.after(readUser(session.pair.userId, email));
    co_return account;
}

QCoro::Task<OvraUser> SupabaseBackend::setLanguage(QString locale, std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::setLanguageInSession, locale);
}

// Updates the row, then reads the account anew. The update's answer is not examined: if no row
// matched, readUser finds none either and throws 401.
QCoro::Task<OvraUser> SupabaseBackend::setLanguageInSession(Session session, QString locale)
{
    const json change{{"locale", utf8(locale)}};
    co_await session.after(client->from(QStringLiteral("accounts"))
                               .eq(QStringLiteral("user_id"), session.pair.userId)
                               .update(change));
    const QString email = client->auth().currentUser()->email.value_or(QString());
    OvraUser account = co_await session.after(readUser(session.pair.userId, email));
    co_return account;
}

QCoro::Task<DeletionResult> SupabaseBackend::deleteAccount(QString confirmation,
                                                           std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::deleteAccountInSession, confirmation);
}

// Deletes the account after a second proof of identity. The confirmation is a code: it is
// exchanged for a new auth session, the session's user must be the one signed in, and its access
// token then authorises the "account-delete" call. A code that belongs to another user ends with
// 401 before anything is deleted.
QCoro::Task<DeletionResult> SupabaseBackend::deleteAccountInSession(Session session, QString confirmation)
{
    const std::optional<QString> email = client->auth().currentUser()->email;
    if (!email || email->isEmpty())
        throw ApiFailure::unauthorized(401);
    std::optional<AuthSession> confirmed;
    if (isReviewEmail(*email, settings.reviewEmail)) {
        confirmed = co_await session.after(reviewSignIn(confirmation));
    } else {
        const QString code = confirmation.trimmed();
        confirmed = co_await session.after(client->auth().verifyOtp(*email, code));
    }
    if (!confirmed || confirmed->user.id != session.pair.userId)
        throw ApiFailure::unauthorized(401);
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The token of the session just confirmed is sent explicitly, so the function sees the proof
    // made a moment ago.
    headers.append(
        std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + confirmed->accessToken.toUtf8()));
    const json body = json::object();
    const QString name = QStringLiteral("account-delete");
    // Awaited without a session check: once the server has deleted the account, a session that
    // ended meanwhile must not turn the success into a failure.
    co_await invoke(name, body, std::chrono::seconds(120), headers);
    // The backend may be gone after so long a wait. Members are touched only if it is still there;
    // the result is returned in both cases.
    if (session.backend) {
        uploadStates.clear();
        co_await signOutClient();
    }
    co_return DeletionResult{false, std::nullopt};
}

// Takes no session, so an error can be reported before sign-in too.
QCoro::Task<void> SupabaseBackend::reportClientError(ClientErrorReport report)
{
    return guarded(reportClientErrorUnguarded(std::move(report)), apiFailures());
}

QCoro::Task<void> SupabaseBackend::reportClientErrorUnguarded(ClientErrorReport report)
{
    const json body = report.toJson();
    const QString name = QStringLiteral("client-error");
    // Ten seconds at most, as nobody depends on the report's arrival for their work.
    co_await invoke(name, body, std::chrono::seconds(10));
}

void SupabaseBackend::dispose()
{
    client->dispose();
}

// ---------------------------------------------------------------------------- documents

QCoro::Task<DocumentPage> SupabaseBackend::listDocuments(DocumentQuery query,
                                                         std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::listDocumentsInSession, query);
}

// Lists and searches through the same "search" function. Filters that are not set are left out of
// the body, and an empty query sends no "q". The cursor comes from the nextCursor of the page
// before; a page holds up to 50 documents.
QCoro::Task<DocumentPage> SupabaseBackend::listDocumentsInSession(Session session, DocumentQuery query)
{
    json body = json::object();
    const QString cut = cutToCodePoints(query.query, searchQueryLimit);
    if (!cut.isEmpty())
        body["q"] = utf8(cut);
    if (query.category)
        body["category"] = utf8(*query.category);
    if (query.folderId)
        body["folder_id"] = utf8(*query.folderId);
    if (query.cursor)
        body["cursor"] = utf8(*query.cursor);
    body["limit"] = 50;
    const QString name = QStringLiteral("search");
    const json answer = co_await session.after(invoke(name, body));
    DocumentPage page;
    // An answer without a list gives a page without documents, not a failure.
    if (answer.contains("documents") && answer["documents"].is_array()) {
        for (const json &row : answer["documents"])
            page.documents.append(documentFromRow(row));
    }
    // Only the JSON value true counts, not 1 or "true". value() throws if the answer is no object,
    // so such an answer does not pass for an empty page.
    if (answer.value("incomplete", json(false)) == json(true))
        markIncompleteSearchPage(page.documents);
    // Text or null; anything else is an answer of the wrong shape.
    page.nextCursor = json_read::optionalText(answer, "next_cursor");
    co_return page;
}

// Reads one document by id for a session settled by the caller. updateDocumentInSession also uses
// it to tell a deleted document from a changed one, relying on the 404 thrown here.
QCoro::Task<OvraDocument> SupabaseBackend::readDocumentBody(QString documentId, SessionPair pair)
{
    const std::optional<json> row = co_await checked(pair, client->from(QStringLiteral("documents"))
                                                               .select(selectedColumns)
                                                               .eq(QStringLiteral("id"), documentId)
                                                               .limit(1)
                                                               .maybeSingle());
    if (!row)
        throw ApiFailure(QString(api_codes::documentNotFound), 404);
    co_return documentFromRow(*row);
}

QCoro::Task<OvraDocument> SupabaseBackend::readDocument(QString documentId,
                                                        std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::readDocumentInSession, documentId);
}

QCoro::Task<OvraDocument> SupabaseBackend::readDocumentInSession(Session session, QString documentId)
{
    OvraDocument document = co_await readDocumentBody(documentId, session.pair);
    co_return document;
}

QCoro::Task<OvraDocument> SupabaseBackend::updateDocument(QString documentId, DocumentUpdate update,
                                                          std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::updateDocumentInSession, documentId, update);
}

// Saves title, category and folder only if the document still has the version the caller last saw.
// With version 3 in the update and 4 on the server, the filter matches no row, nothing is changed
// and the result is a conflict, 409. The caller then has to read the document again before it
// tries once more.
QCoro::Task<OvraDocument> SupabaseBackend::updateDocumentInSession(Session session, QString documentId,
                                                                   DocumentUpdate update)
{
    json changes = json::object();
    if (update.title)
        changes["title"] = utf8(*update.title);
    if (update.category)
        changes["category"] = utf8(*update.category);
    // changeFolder tells "leave the folder alone" from "take the document out of its folder": the
    // second sends an explicit null.
    if (update.changeFolder)
        changes["folder_id"] = update.folderId ? json(utf8(*update.folderId)) : json(nullptr);
    // With nothing to change no update is sent, and the current document is returned without
    // comparing versions.
    if (changes.empty()) {
        OvraDocument document = co_await readDocumentBody(documentId, session.pair);
        co_return document;
    }
    const json rows =
        co_await session.after(client->from(QStringLiteral("documents"))
                                   .eq(QStringLiteral("id"), documentId)
                                   .eq(QStringLiteral("version"), QString::number(update.version))
                                   .select(selectedColumns)
                                   .update(changes));
    // The select makes the update answer with the changed rows, so an empty list means that id and
    // version matched nothing.
    if (!rows.empty())
        co_return documentFromRow(rows.front());
    co_await readDocumentBody(documentId, session.pair); // gone: document_not_found
    throw ApiFailure(QString(api_codes::conflict), 409);
}

QCoro::Task<DeletionResult> SupabaseBackend::deleteDocument(QString documentId,
                                                            std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::deleteDocumentInSession, documentId);
}

QCoro::Task<DeletionResult> SupabaseBackend::deleteDocumentInSession(Session session, QString documentId)
{
    const json body{{"document_id", utf8(documentId)}};
    const QString name = QStringLiteral("document-delete");
    // The content of the answer is not examined; a call that returns without throwing counts as a
    // finished deletion.
    co_await session.after(invoke(name, body));
    co_return DeletionResult{false, std::nullopt};
}

// Goes through guarded and not signedIn: uploadBody settles the session itself, because after a
// failure it must find out whether the session or the upload was refused.
QCoro::Task<OvraDocument> SupabaseBackend::uploadDocument(CapturedFile file, QString idempotencyKey,
                                                          std::optional<QString> sessionToken)
{
    return guarded(uploadBody(std::move(file), std::move(idempotencyKey), std::move(sessionToken)),
                   apiFailures());
}

// Uploads a file in steps that can be taken up again: check it locally, obtain a place with
// "upload-start", store the bytes there, then have "upload-complete" file the document. Progress
// is recorded under the idempotency key after each step, in memory and through the keeper. A
// second send with the same key continues at the first step not yet done, so a retry does not
// create a second document.
QCoro::Task<OvraDocument> SupabaseBackend::uploadBody(CapturedFile file, QString idempotencyKey,
                                                      std::optional<QString> sessionToken)
{
    const SessionPair pair = resolve(sessionToken);
    const QByteArray &bytes = file.bytes();
    // The checks up to the recognition run before any request and fail with status 0. A file of
    // exactly the limit still passes.
    if (bytes.isEmpty())
        throw ApiFailure(QString(api_codes::emptyFile), 0);
    if (bytes.size() > uploadLimitBytes)
        throw ApiFailure(QString(api_codes::fileTooLarge), 0);
    if (!FileFormats::uploadMimeTypes().contains(file.mimeType()))
        throw ApiFailure(QString(api_codes::unsupportedFile), 0);
    // Looks at the content as well as the name, whatever type is declared. Only its error is used;
    // the declared type is what the server is told.
    const Recognition recognition = FileRecognition::recognize(bytes, file.name());
    if (recognition.error)
        throw ApiFailure(*recognition.error, 0);
    // Native types are stored as "original". Other uploads are stored as "source", and the
    // document is then shown as a PDF.
    const bool native = FileFormats::nativeMimeTypes().contains(file.mimeType());

    auto kept = uploadStates.find(idempotencyKey);
    if (kept == uploadStates.end() && uploadStateKeeper) {
        // Begun before a restart: resumed where it stopped.
        std::optional<UploadState> recalled =
            co_await checked(pair, recallUploadState(pair.userId, idempotencyKey));
        // Another send with the same key may have entered its state during the wait, and that one
        // wins. The path must also fit user, document and kind of file: for user "u1" and document
        // "d7" it is "u1/d7/original" for a native file and "u1/d7/source" otherwise. A record
        // that does not fit is ignored and the upload starts anew.
        if (recalled && recalled->userId == pair.userId && !uploadStates.contains(idempotencyKey)
            && recalled->path
                   == pair.userId + QLatin1Char('/') + recalled->documentId + QLatin1Char('/')
                          + (native ? QLatin1String("original") : QLatin1String("source")))
            uploadStates.insert(idempotencyKey, *recalled);
        // Looked up again, because the wait and the insertion can make the earlier iterator
        // invalid.
        kept = uploadStates.find(idempotencyKey);
    }
    // Nothing to resume, or the key's state belongs to another user: a new place is requested,
    // with size and SHA-256 of the bytes so that the server can know what is coming.
    if (kept == uploadStates.end() || kept->userId != pair.userId) {
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const json body{{"name", utf8(file.name())},
                        {"mime", utf8(file.mimeType())},
                        {"size", bytes.size()},
                        {"sha256", utf8(digest)}};
        const QString name = QStringLiteral("upload-start");
        const json answer = co_await checked(pair, invoke(name, body));
        const std::optional<QString> documentId = textOf(answer, "document_id");
        const std::optional<QString> token = textOf(answer, "token");
        const std::optional<QString> path = textOf(answer, "path");
        // The path has to follow the same layout that downloadDocumentObjectInSession builds for
        // reading. Bytes stored elsewhere would not be found again, so a different path ends the
        // upload here.
        if (!documentId || !token || !path
            || *path
                   != pair.userId + QLatin1Char('/') + *documentId + QLatin1Char('/')
                          + (native ? QLatin1String("original") : QLatin1String("source")))
            throw ApiFailure::genericError(0);
        const UploadState started{pair.userId, *documentId, *path, *token, false, false};
        uploadStates.insert(idempotencyKey, started);
        // Recorded before the bytes are sent, so a restart during the transfer finds the same
        // document and token again.
        co_await checked(pair, keepUploadState(idempotencyKey, started));
        kept = uploadStates.find(idempotencyKey);
        if (kept == uploadStates.end()) // cleared by a session change meanwhile
            throw ApiFailure::unauthorized(401);
    }
    // A copy, because the entry can be removed from the map during the waits below.
    const UploadState state = *kept;

    // The failure is carried out of the handler, since dealing with it takes further waits.
    std::optional<ApiFailure> failed;
    try {
        if (!state.uploaded) {
            // This inner block turns storage and transport errors into ApiFailure, the one type
            // the outer handler catches.
            try {
                QCoro::Task<void> storing = forBackend(
                    client->storage().uploadToSignedUrl(QStringLiteral("documents"), state.path, state.token,
                                                        bytes, file.mimeType(), QStringLiteral("3600")));
                co_await std::move(storing);
            } catch (const StorageError &error) {
                // A 409 arises when an earlier run stored the bytes but ended before it could
                // record that. Treating it as an error would block every later attempt with this
                // key.
                if (error.statusText() != QLatin1String("409")) // already stored counts as done
                    throw mapStorageFailure(error);
            } catch (const platform::supabase::TransportError &) {
                throw ApiFailure::connectionError();
            }
            // The entry may have been cleared by a session change during the transfer. Without the
            // test, operator[] would create an empty state under this key.
            if (uploadStates.contains(idempotencyKey)) {
                uploadStates[idempotencyKey].uploaded = true;
                QCoro::Task<void> keeping =
                    forBackend(keepUploadState(idempotencyKey, uploadStates.value(idempotencyKey)));
                co_await std::move(keeping);
            }
        }
        // Storing works with the signed token and does not check the session, so that is made up
        // for before the document is completed.
        checkSession(pair);
        co_await complete(idempotencyKey, pair);
    } catch (const ApiFailure &failure) {
        failed = failure;
    }
    if (failed) {
        // After these codes the upload cannot be continued as it is, so its state is dropped and
        // the next send begins with a new "upload-start". After other failures, such as a lost
        // connection, the state stays and the next send resumes.
        static const QStringList dropping{QStringLiteral("upload_expired"), QStringLiteral("invalid_object"),
                                          QString(api_codes::documentNotFound),
                                          QString(api_codes::unauthorized)};
        if (dropping.contains(failed->code())) {
            uploadStates.remove(idempotencyKey);
            // A session that ended here says nothing of the upload: the device keeps its state
            // for the next send of the same user. The session may also have ended at the server
            // only (signed out elsewhere, revoked): a refusal as unauthorized counts as the
            // upload's own only while the server still knows the session.
            bool signedIn = true;
            try {
                checkSession(pair);
            } catch (const ApiFailure &) {
                signedIn = false;
            }
            if (signedIn && failed->code() == api_codes::unauthorized) {
                bool known = false;
                try {
                    QCoro::Task<platform::supabase::AuthUser> asking = forBackend(client->auth().getUser());
                    const platform::supabase::AuthUser user = co_await std::move(asking);
                    known = user.id == pair.userId;
                } catch (const OwnerGone &) {
                    throw;
                } catch (...) {
                    // not known to be alive: the state is kept
                }
                signedIn = known;
                // Asking the server was another wait, in which the session may have ended on this
                // device too.
                if (signedIn) {
                    try {
                        checkSession(pair);
                    } catch (const ApiFailure &) {
                        signedIn = false;
                    }
                }
            }
            // The device's record goes only when the refusal concerns the upload itself.
            if (signedIn) {
                QCoro::Task<void> forgetting = forBackend(forgetUploadState(pair.userId, idempotencyKey));
                co_await std::move(forgetting);
            }
        }
        throw *failed;
    }
    // The record on the device stays until the draft goes (its removal takes the record along):
    // a run that ends in between resumes the completed upload instead of filing it again.
    uploadStates.remove(idempotencyKey);

    // The result is put together here without asking the server again, as a document still in
    // processing; the true title, text and page count come with a later read. An office file gets
    // "application/pdf" as mime_type and its own type and name in original_mime and source_name.
    // For a native file those two are null.
    json record{{"id", utf8(state.documentId)},
                {"title", utf8(file.name())},
                {"original_name", utf8(file.name())},
                {"download_name", utf8(file.name())},
                {"category", "other"},
                {"status", "processing"},
                {"created_at", utf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
                {"text", ""},
                {"mime_type", native ? utf8(file.mimeType()) : std::string("application/pdf")},
                {"original_mime", native ? json(nullptr) : json(utf8(file.mimeType()))},
                {"source_name", native ? json(nullptr) : json(utf8(file.name()))},
                {"size_bytes", bytes.size()},
                {"page_count", 1},
                {"version", 1},
                {"needs_review", true},
                {"source_truncated", false},
                {"duplicate_kept", false},
                {"pages_unread", 0},
                {"shared", false},
                {"folder_id", nullptr}};
    co_return OvraDocument::fromJson(record);
}

// Asks the server to file the stored upload and returns once that is done, also if an earlier
// attempt did it and its answer was lost. It needs the state in uploadStates; the caller removes
// it afterwards.
QCoro::Task<void> SupabaseBackend::complete(QString idempotencyKey, SessionPair pair)
{
    const UploadState state = uploadStates.value(idempotencyKey);
    for (int repetition = 0;; ++repetition) {
        // Tells whether a completion was already tried before this one. It is read before the flag
        // is set, and from the second pass of the loop on it is true as long as the entry exists.
        // If the entry is gone, the copy taken at the start answers.
        bool attemptedBefore = state.completeAttempted;
        if (uploadStates.contains(idempotencyKey)) {
            attemptedBefore = uploadStates[idempotencyKey].completeAttempted;
            uploadStates[idempotencyKey].completeAttempted = true;
            // On the device before the call: after a crash during it, "invalid_state" means done.
            if (!attemptedBefore) {
                co_await checked(pair, keepUploadState(idempotencyKey, uploadStates.value(idempotencyKey)));
            }
        }
        std::optional<ApiFailure> failed;
        try {
            const json body{{"document_id", utf8(state.documentId)}};
            const QString name = QStringLiteral("upload-complete");
            // A session that ended while the server completed the upload gets no success.
            co_await checked(pair, invoke(name, body));
            co_return;
        } catch (const ApiFailure &failure) {
            failed = failure;
        } catch (const platform::supabase::TimeoutError &) {
            // After a time-out it is unknown whether the server finished. The caller keeps the
            // state with completeAttempted set, so the next send can recognise a finished upload
            // below.
            failed = ApiFailure::connectionError();
        }
        // Three attempts in all: after the first "missing_object" the pause is one step, after the
        // second two steps, and the third is thrown. A session that ends during a pause stops the
        // loop.
        if (failed->code() == QLatin1String("missing_object") && repetition < 2) {
            auto pause = QCoro::sleepFor(completionRetryStep * (repetition + 1));
            co_await checked(pair, std::move(pause));
            continue;
        }
        // "invalid_state" can mean that an earlier attempt succeeded, but only if there was one.
        // On a first attempt it is a real refusal and is thrown.
        if (failed->code() == QLatin1String("invalid_state") && attemptedBefore) {
            checkSession(pair);
            const std::optional<json> row =
                co_await checked(pair, client->from(QStringLiteral("documents"))
                                           .select(QStringLiteral("status"))
                                           .eq(QStringLiteral("id"), state.documentId)
                                           .limit(1)
                                           .maybeSingle());
            const QString status = row ? textOf(*row, "status").value_or(QString()) : QString();
            // These three states come after completion; "failed" concerns the processing, not the
            // upload. With any other state, or no row, the refusal stands.
            if (status == QLatin1String("processing") || status == QLatin1String("ready")
                || status == QLatin1String("failed"))
                co_return;
        }
        throw *failed;
    }
}

namespace {

// The field names and types must match what recallUploadState reads, or records are silently
// ignored. The token is included because storing cannot be resumed without it.
QByteArray encodeUploadState(const QString &userId, const QString &documentId, const QString &path,
                             const QString &token, bool uploaded, bool completeAttempted)
{
    const json record{{"userId", utf8(userId)}, {"documentId", utf8(documentId)},
                      {"path", utf8(path)},     {"token", utf8(token)},
                      {"uploaded", uploaded},   {"completeAttempted", completeAttempted}};
    return QByteArray::fromStdString(record.dump());
}

// Keeper failures cost only the resumption after a restart; programming errors pass.
void warnKeeperFailure(const char *what, const std::exception &error)
{
    // A bare throw passes on the exception being handled, so this function may be called only from
    // inside a catch handler; elsewhere it would end the program.
    if (dynamic_cast<const std::logic_error *>(&error))
        throw;
    qCWarning(servicesLog, "the upload state could not be %s: %s", what, error.what());
}

} // namespace

// Reads back the progress recorded for this user and key. A missing keeper, a failed read, broken
// JSON and a missing or mistyped field all give none, and uploadBody then starts a new upload.
QCoro::Task<std::optional<SupabaseBackend::UploadState>> SupabaseBackend::recallUploadState(QString userId,
                                                                                            QString key)
{
    // The copy keeps the keeper alive through the wait, even if the backend's own pointer changes.
    // The two methods below do the same.
    const std::shared_ptr<UploadStateKeeper> keeper = uploadStateKeeper;
    if (!keeper)
        co_return std::nullopt;
    std::optional<QByteArray> record;
    try {
        QCoro::Task<std::optional<QByteArray>> reading = keeper->read(userId, key);
        record = co_await std::move(reading);
    } catch (const std::exception &error) {
        warnKeeperFailure("read", error);
    }
    if (!record)
        co_return std::nullopt;
    const std::optional<json> parsed = platform::supabase::parseJsonWithin(*record);
    if (!parsed || !parsed->is_object())
        co_return std::nullopt;
    // Gives none for a missing flag instead of assuming false: a record that does not say how far
    // it got is not used.
    const auto flag = [&parsed](const char *name) {
        const auto found = parsed->find(name);
        return found != parsed->end() && found->is_boolean() ? std::optional<bool>(found->get<bool>())
                                                             : std::nullopt;
    };
    const std::optional<QString> owner = textOf(*parsed, "userId");
    const std::optional<QString> documentId = textOf(*parsed, "documentId");
    const std::optional<QString> path = textOf(*parsed, "path");
    const std::optional<QString> token = textOf(*parsed, "token");
    const std::optional<bool> uploaded = flag("uploaded");
    const std::optional<bool> completeAttempted = flag("completeAttempted");
    // The owner inside the record must be the user asked for, whatever place the keeper found it
    // in.
    if (!owner || *owner != userId || !documentId || !path || !token || !uploaded || !completeAttempted)
        co_return std::nullopt;
    co_return UploadState{*owner, *documentId, *path, *token, *uploaded, *completeAttempted};
}

// Takes the state by value, so the record shows the moment of the call even if the map changes
// during the write. A failed write is logged, and the upload goes on.
QCoro::Task<void> SupabaseBackend::keepUploadState(QString key, UploadState state)
{
    const std::shared_ptr<UploadStateKeeper> keeper = uploadStateKeeper;
    if (!keeper)
        co_return;
    try {
        QCoro::Task<void> writing =
            keeper->write(state.userId, key,
                          encodeUploadState(state.userId, state.documentId, state.path, state.token,
                                            state.uploaded, state.completeAttempted));
        co_await std::move(writing);
    } catch (const std::exception &error) {
        warnKeeperFailure("kept", error);
    }
}

// Called when the server has refused the upload itself. If the removal fails, the old record stays
// and a later send may try it again and be refused again.
QCoro::Task<void> SupabaseBackend::forgetUploadState(QString userId, QString key)
{
    const std::shared_ptr<UploadStateKeeper> keeper = uploadStateKeeper;
    if (!keeper)
        co_return;
    try {
        QCoro::Task<void> removing = keeper->remove(userId, key);
        co_await std::move(removing);
    } catch (const std::exception &error) {
        warnKeeperFailure("removed", error);
    }
}

// Passes no token, so downloads run under the adopted session.
QCoro::Task<QByteArray> SupabaseBackend::downloadDocumentObject(QString documentId, QString name,
                                                                qint64 maxBytes)
{
    return signedIn(std::nullopt, &SupabaseBackend::downloadDocumentObjectInSession, documentId, name,
                    maxBytes);
}

QCoro::Task<QByteArray> SupabaseBackend::downloadDocumentObjectInSession(Session session, QString documentId,
                                                                         QString name, qint64 maxBytes)
{
    // The same layout as at upload: "u1/d7/original", "u1/d7/source" or "u1/d7/page-2.jpg".
    const QString path = session.pair.userId + QLatin1Char('/') + documentId + QLatin1Char('/') + name;
    const QString bucket = QStringLiteral("documents");
    QByteArray bytes =
        co_await session.after(client->storage().download(bucket, path, std::nullopt, maxBytes));
    // No stored file is empty (nothing empty is ever uploaded, and a page image has bytes): an
    // empty answer is not the file, whatever its status says.
    if (bytes.isEmpty())
        throw ApiFailure::connectionError();
    co_return bytes;
}

// The token argument is not used; the adopted session applies. The "source" object exists only for
// uploads that were not of a native type.
QCoro::Task<QByteArray> SupabaseBackend::originalFile(QString documentId, std::optional<QString>, bool source)
{
    const QString name = source ? QStringLiteral("source") : QStringLiteral("original");
    QByteArray bytes =
        co_await downloadDocumentObject(documentId, name,
                                        source ? sourceFileLimitBytes : originalFileLimitBytes);
    co_return bytes;
}

QCoro::Task<QByteArray> SupabaseBackend::pagePreview(QString documentId, int page)
{
    // The number goes into the name as given: page 2 asks for "page-2.jpg".
    const QString name = QStringLiteral("page-%1.jpg").arg(page);
    QByteArray bytes = co_await downloadDocumentObject(documentId, name, pageImageLimitBytes);
    co_return bytes;
}

QCoro::Task<json> SupabaseBackend::explainDocument(QString documentId, QString idempotencyKey, QString locale,
                                                   std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::explainDocumentInSession, documentId, idempotencyKey,
                    locale);
}

// Has the server explain a document in the given language. The idempotency key goes along in the
// body, so a repeated request can be recognised there. The time limit is 75 seconds.
QCoro::Task<json> SupabaseBackend::explainDocumentInSession(Session session, QString documentId,
                                                            QString idempotencyKey, QString locale)
{
    const json body{{"document_id", utf8(documentId)},
                    {"locale", utf8(locale)},
                    {"idempotency_key", utf8(idempotencyKey)}};
    const QString name = QStringLiteral("explain");
    json answer = co_await session.after(invoke(name, body, std::chrono::seconds(75)));
    // Tested before the answer leaves, so callers can read the three fields without checking them.
    // contains() is false for an answer that is no object, which therefore ends as an invalid
    // response too.
    if (!answer.contains("summary") || !answer["summary"].is_string() || !answer.contains("actions")
        || !answer["actions"].is_array() || !answer.contains("deadline_quotes")
        || !answer["deadline_quotes"].is_array())
        throw ApiFailure(QString(api_codes::invalidProviderResponse), 502);
    co_return answer;
}

QCoro::Task<std::optional<json>> SupabaseBackend::storedExplanation(QString documentId, QString locale,
                                                                    std::optional<QString> sessionToken,
                                                                    qint64 version)
{
    return signedIn(sessionToken, &SupabaseBackend::storedExplanationInSession, documentId, locale, version);
}

// Looks up an explanation made earlier. Document, user, version and language must all match, so an
// explanation of version 3 is not offered once version 4 is asked for.
QCoro::Task<std::optional<json>> SupabaseBackend::storedExplanationInSession(Session session,
                                                                             QString documentId,
                                                                             QString locale, qint64 version)
{
    const std::optional<json> row =
        co_await session.after(client->from(QStringLiteral("explanations"))
                                   .select(QStringLiteral("summary,actions,deadline_quotes"))
                                   .eq(QStringLiteral("document_id"), documentId)
                                   .eq(QStringLiteral("user_id"), session.pair.userId)
                                   .eq(QStringLiteral("version"), QString::number(version))
                                   .eq(QStringLiteral("locale"), locale)
                                   .limit(1)
                                   .maybeSingle());
    // A row of the wrong shape counts as no stored explanation, whereas explainDocumentInSession
    // reports a failure: here the caller can still request a new one.
    if (!row || !(*row).contains("summary") || !(*row)["summary"].is_string() || !(*row).contains("actions")
        || !(*row)["actions"].is_array() || !(*row).contains("deadline_quotes")
        || !(*row)["deadline_quotes"].is_array())
        co_return std::nullopt;
    json answer{{"summary", (*row)["summary"]},
                {"actions", (*row)["actions"]},
                {"deadline_quotes", (*row)["deadline_quotes"]}};
    co_return answer;
}

QCoro::Task<CategoryCounts> SupabaseBackend::categoryCounts(std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::categoryCountsInSession);
}

// Counts the documents in total and per category, leaving out those still uploading. The total is
// a request of its own and not a sum, so it includes documents whose category is not in the list:
// a total of 10 with 4 in housing and 3 in finance leaves 3 outside the known categories.
QCoro::Task<CategoryCounts> SupabaseBackend::categoryCountsInSession(Session session)
{
    // All eight requests are sent before the first answer is awaited.
    std::vector<QCoro::Task<qint64>> counts;
    // Slot 0 is the total, and category i lands in slot i + 1; the loop that reads the values
    // depends on this. A QCoro task starts running when it is created, so filling the vector
    // already sends the requests.
    counts.reserve(categories.size() + 1);
    counts.push_back(client->from(QStringLiteral("documents"))
                         .neq(QStringLiteral("status"), QStringLiteral("uploading"))
                         .count());
    for (const QString &category : categories)
        counts.push_back(client->from(QStringLiteral("documents"))
                             .neq(QStringLiteral("status"), QStringLiteral("uploading"))
                             .eq(QStringLiteral("category"), category)
                             .count());
    auto all = awaitAll(std::move(counts));
    const QList<qint64> values = co_await session.after(std::move(all));
    CategoryCounts result;
    result.total = values.value(0);
    for (int i = 0; i < categories.size(); ++i) {
        // Categories without documents are left out of the map, so a missing key means zero.
        if (values.value(i + 1) > 0)
            result.byCategory.insert(categories[i], values.value(i + 1));
    }
    co_return result;
}

// ------------------------------------------------------------------------------ folders

namespace {
// Gives two database errors their own code for the folder methods: 23505 is PostgreSQL's unique
// violation, here a name already used, and the other is the folder limit. The number is also
// sought in the message, in case the code field does not carry it. None means that the error is
// neither of these.
std::optional<ApiFailure> folderHook(const platform::supabase::PostgrestError &error)
{
    if (error.code() == QLatin1String("23505") || error.message().contains(QLatin1String("23505")))
        return ApiFailure(QString(api_codes::folderNameTaken), 409);
    if (error.message().contains(QLatin1String("folder_limit_exceeded")))
        return ApiFailure(QString(api_codes::folderLimit), 409);
    return std::nullopt;
}
} // namespace

QCoro::Task<QList<DocumentFolder>> SupabaseBackend::listFolders(std::optional<QString> sessionToken)
{
    return signedInWith(folderHook, sessionToken, &SupabaseBackend::listFoldersInSession);
}

QCoro::Task<QList<DocumentFolder>> SupabaseBackend::listFoldersInSession(Session session)
{
    const json rows = co_await session.after(client->from(QStringLiteral("folders"))
                                                 .select(QStringLiteral("id,name,auto_category"))
                                                 .order(QStringLiteral("name"), false, false)
                                                 .get());
    QList<DocumentFolder> folders;
    for (const json &row : rows)
        folders.append(DocumentFolder::fromJson(row));
    co_return folders;
}

QCoro::Task<DocumentFolder> SupabaseBackend::saveFolder(std::optional<QString> autoCategory,
                                                        std::optional<QString> folderId, QString name,
                                                        std::optional<QString> sessionToken)
{
    return signedInWith(folderHook, sessionToken, &SupabaseBackend::saveFolderInSession, autoCategory,
                        folderId, name);
}

// Creates a folder when no id is given and changes the existing one otherwise. Both requests
// select the same columns, so the answer holds the saved row for DocumentFolder::fromJson.
QCoro::Task<DocumentFolder> SupabaseBackend::saveFolderInSession(Session session,
                                                                 std::optional<QString> autoCategory,
                                                                 std::optional<QString> folderId,
                                                                 QString name)
{
    // Sent as null when absent, so saving an existing folder without a category removes the one it
    // had; it is not left unchanged.
    const json category = autoCategory ? json(utf8(*autoCategory)) : json(nullptr);
    json rows;
    if (!folderId) {
        const json row{{"user_id", utf8(session.pair.userId)},
                       {"name", utf8(name)},
                       {"auto_category", category}};
        rows = co_await session.after(client->from(QStringLiteral("folders"))
                                          .select(QStringLiteral("id,name,auto_category"))
                                          .insert(row));
    } else {
        const json change{{"name", utf8(name)}, {"auto_category", category}};
        rows = co_await session.after(client->from(QStringLiteral("folders"))
                                          .eq(QStringLiteral("id"), *folderId)
                                          .select(QStringLiteral("id,name,auto_category"))
                                          .update(change));
    }
    // An update whose id matches no folder is no error for the database, only an empty list, so it
    // is turned into 404 here.
    if (rows.empty())
        throw ApiFailure(QString(api_codes::folderNotFound), 404);
    co_return DocumentFolder::fromJson(rows.front());
}

QCoro::Task<void> SupabaseBackend::deleteFolder(QString folderId, std::optional<QString> sessionToken)
{
    return signedInWith(folderHook, sessionToken, &SupabaseBackend::deleteFolderInSession, folderId);
}

QCoro::Task<void> SupabaseBackend::deleteFolderInSession(Session session, QString folderId)
{
    // The select makes the server return the removed rows. Without it, deleting a folder that does
    // not exist would look the same as success.
    const json rows = co_await session.after(client->from(QStringLiteral("folders"))
                                                 .eq(QStringLiteral("id"), folderId)
                                                 .select(QStringLiteral("id"))
                                                 .remove());
    if (rows.empty())
        throw ApiFailure(QString(api_codes::folderNotFound), 404);
    co_return;
}
