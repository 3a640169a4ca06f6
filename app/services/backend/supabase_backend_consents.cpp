/*
 * Records, withdraws and reads back the consents of the signed-in user, which live in two places.
 * The "ai" consent goes through database procedures, while "terms" and "health" are entries of one
 * "consents" map in the authentication user's metadata. The public methods check their arguments
 * where needed and hand over to a body run by signedIn, which resolves the session and maps
 * failures. A metadata write replaces the whole map, so it must hold a turn of consentWrites from
 * its read to its write.
 */
#include "services/backend/supabase_backend.h"

#include "models/errors.h"
#include "platform/json/json_text.h"

using nlohmann::json;
using json_text::utf8;

namespace {

const QStringList consentKinds{QStringLiteral("terms"), QStringLiteral("health"), QStringLiteral("ai")};

void requireKnownKind(const QString &kind)
{
    if (!consentKinds.contains(kind))
        throw ArgumentError(QStringLiteral("kind"), QStringLiteral("unbekannte Einwilligung"));
}

} // namespace

// The argument checks run outside signedIn, so a bad kind or an empty field reaches the awaiting
// caller as ArgumentError and not as ApiFailure.
QCoro::Task<void> SupabaseBackend::recordConsent(QString kind, QString locale,
                                                 std::optional<QString> sessionToken, QString version)
{
    // The record is checked before anything is sent: these are the caller's mistakes.
    requireKnownKind(kind);
    json record = json::object();
    record["version"] = utf8(version);
    record["at"] = utf8(now().toIso8601());
    record["locale"] = utf8(locale);
    for (const char *key : {"version", "at", "locale"}) {
        if (record[key].get<std::string>().empty())
            throw ArgumentError(QString::fromLatin1(key), QStringLiteral("fehlt im Nachweis"));
    }

    auto run = signedIn(sessionToken, &SupabaseBackend::recordConsentInSession, kind, record);
    co_await std::move(run);
}

QCoro::Task<void> SupabaseBackend::recordConsentInSession(Session session, QString kind, json record)
{
    // The procedure gets version and locale only; "at" is not passed on. This path leaves the
    // metadata map alone and so takes no turn.
    if (kind == QLatin1String("ai")) {
        const json params{{"p_version", record["version"]}, {"p_locale", record["locale"]}};
        const QString procedure = QStringLiteral("give_ai_consent");
        co_await session.after(client->rpc(procedure, params));
        co_return;
    }
    // The guard lives until this coroutine ends, covering both the read and the write. Without it,
    // a terms and a health write could both read the old map, and the later write would drop the
    // other's entry.
    QCoro::Task<AsyncMutex::Guard> waiting = forBackend(turnOf(consentWrites));
    const AsyncMutex::Guard turn = co_await std::move(waiting);
    co_await writeConsentRecord(kind, record, session.pair);
}

QCoro::Task<void> SupabaseBackend::writeConsentRecord(QString kind, json record, SessionPair pair)
{
    checkSession(pair); // the turn may have been a wait
    // The metadata as the server holds it now, not as this client last saw it.
    const platform::supabase::AuthUser user = co_await checked(pair, client->auth().getUser());
    const json &metadata = user.userMetadata;
    // A terms acceptance that counts is never replaced.
    if (kind == QLatin1String("terms") && termsVersionOf(metadata, settings.customerTermsVersion))
        co_return;
    // Entries of other kinds are carried over: {"terms": a} plus a health record becomes {"terms":
    // a, "health": b}. A missing or malformed map starts empty.
    json consents = metadata.is_object() && metadata.contains("consents") && metadata["consents"].is_object()
                        ? metadata["consents"]
                        : json::object();
    consents[utf8(kind)] = std::move(record);
    json change = json::object();
    change["consents"] = std::move(consents);
    co_await checked(pair, client->auth().updateUserData(change));
}

QCoro::Task<void> SupabaseBackend::withdrawConsent(QString kind, std::optional<QString> sessionToken)
{
    requireKnownKind(kind);
    auto run = signedIn(sessionToken, &SupabaseBackend::withdrawConsentInSession, kind);
    co_await std::move(run);
}

QCoro::Task<void> SupabaseBackend::withdrawConsentInSession(Session session, QString kind)
{
    // Only the AI consent can be withdrawn; every valid kind withdraws it.
    const QString procedure = QStringLiteral("withdraw_ai_consent");
    const json params = json::object();
    co_await session.after(client->rpc(procedure, params));
    co_return;
}

QCoro::Task<ConsentSnapshot> SupabaseBackend::freshConsents(std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::freshConsentsInSession);
}

// Health is reported as its recorded version, terms only as whether an acceptance counts. The
// session is checked after both waits, so a session that ended in between yields 401 and no
// half-filled snapshot.
QCoro::Task<ConsentSnapshot> SupabaseBackend::freshConsentsInSession(Session session)
{
    const platform::supabase::AuthUser user = co_await session.after(client->auth().getUser());
    ConsentSnapshot snapshot;
    snapshot.health = consentVersionOf(user.userMetadata, "health");
    snapshot.terms = termsVersionOf(user.userMetadata, settings.customerTermsVersion).has_value();
    snapshot.ai = co_await session.after(aiConsentInForce(session.pair.userId));
    co_return snapshot;
}
