#include "services/backend/supabase_backend.h"

#include "models/errors.h"
#include "services/backend/supabase_backend_json.h"

#include <QTimer>

using nlohmann::json;
using supabase_json::utf8;

namespace {

const QStringList consentKinds{QStringLiteral("terms"), QStringLiteral("health"),
                               QStringLiteral("ai")};

void requireKnownKind(const QString &kind)
{
    if (!consentKinds.contains(kind))
        throw ArgumentError(QStringLiteral("kind"), QStringLiteral("unbekannte Einwilligung"));
}

} // namespace

// Waits until no other metadata write runs, then holds the turn until endConsentTurn.
struct SupabaseBackend::ConsentTurn
{
    SupabaseBackend *backend;

    bool await_ready() noexcept
    {
        if (backend->consentWriting)
            return false;
        backend->consentWriting = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiting) { backend->consentQueue.push_back(waiting); }
    void await_resume() noexcept {}
};

void SupabaseBackend::endConsentTurn()
{
    if (consentQueue.empty()) {
        consentWriting = false;
        return;
    }
    // The turn passes straight to the next writer, which resumes from the event loop rather
    // than inside this writer's ending.
    const std::coroutine_handle<> next = consentQueue.front();
    consentQueue.pop_front();
    QTimer::singleShot(0, this, [next] { next.resume(); });
}

QCoro::Task<void> SupabaseBackend::recordConsent(QString kind, QString locale,
                                                 std::optional<QString> sessionToken,
                                                 QString version)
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

    QPointer<SupabaseBackend> self(this);
    std::exception_ptr failure;
    try {
        const SessionPair pair = resolve(sessionToken);
        if (kind == QLatin1String("ai")) {
            const json params{{"p_version", utf8(version)}, {"p_locale", utf8(locale)}};
            const QString procedure = QStringLiteral("give_ai_consent");
            co_await client->rpc(procedure, params);
            check(self, pair);
            co_return;
        }
        ConsentTurn turn{this};
        co_await turn;
        std::exception_ptr writeFailure;
        try {
            co_await writeConsentRecord(kind, record, pair);
        } catch (...) {
            writeFailure = std::current_exception();
        }
        if (self)
            endConsentTurn();
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiFailure(failure);
}

QCoro::Task<void> SupabaseBackend::writeConsentRecord(QString kind, json record, SessionPair pair)
{
    QPointer<SupabaseBackend> self(this);
    check(self, pair); // the turn may have been a wait
    // The metadata as the server holds it now, not as this client last saw it.
    const platform::supabase::AuthUser user = co_await client->auth().getUser();
    check(self, pair);
    const json &metadata = user.userMetadata;
    // A terms acceptance that counts is never replaced.
    if (kind == QLatin1String("terms") && termsVersionOf(metadata, settings.customerTermsVersion))
        co_return;
    json consents = metadata.is_object() && metadata.contains("consents") &&
                            metadata["consents"].is_object()
                        ? metadata["consents"]
                        : json::object();
    consents[utf8(kind)] = std::move(record);
    json change = json::object();
    change["consents"] = std::move(consents);
    co_await client->auth().updateUserData(change);
    check(self, pair);
}

QCoro::Task<void> SupabaseBackend::withdrawConsent(QString kind,
                                                   std::optional<QString> sessionToken)
{
    requireKnownKind(kind);
    QPointer<SupabaseBackend> self(this);
    std::exception_ptr failure;
    try {
        const SessionPair pair = resolve(sessionToken);
        // Only the AI consent can be withdrawn; every valid kind withdraws it.
        const QString procedure = QStringLiteral("withdraw_ai_consent");
        const json params = json::object();
        co_await client->rpc(procedure, params);
        check(self, pair);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiFailure(failure);
}

QCoro::Task<ConsentSnapshot> SupabaseBackend::freshConsents(std::optional<QString> sessionToken)
{
    QPointer<SupabaseBackend> self(this);
    std::exception_ptr failure;
    try {
        const SessionPair pair = resolve(sessionToken);
        const platform::supabase::AuthUser user = co_await client->auth().getUser();
        check(self, pair);
        ConsentSnapshot snapshot;
        snapshot.health = consentVersionOf(user.userMetadata, "health");
        snapshot.terms = termsVersionOf(user.userMetadata, settings.customerTermsVersion).has_value();
        snapshot.ai = co_await aiConsentInForce(pair.userId);
        check(self, pair);
        co_return snapshot;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiFailure(failure);
}
