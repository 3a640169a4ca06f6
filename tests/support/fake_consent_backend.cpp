/*
 * Keeps consent state in the fake account: recording and withdrawing change it, and freshConsents
 * reads it back. Each call passes through enter first, and a scripted answer ends it before any
 * state changes. An unscripted record or withdrawal also clears serverAi, which otherwise
 * overrides the account's AI version.
 */
#include "support/fake_consent_backend.h"

QCoro::Task<void> FakeConsentCodeBackend::recordConsent(QString kind, QString locale,
                                                        std::optional<QString> sessionToken, QString version)
{
    const Turn turn = co_await enter(makeCall(QStringLiteral("recordConsent"), sessionToken, kind), true);
    if (turn.scripted())
        co_return;
    records.append({kind, locale, version});
    FakeAccount &account = accountOf(turn.userId);
    if (kind == u"ai")
        account.user.aiConsentVersion = version;
    else if (kind == u"health")
        account.user.healthConsentVersion = version;
    else if (kind == u"terms")
        account.user.termsVersion = version;
    // Runs for every kind, so even a "terms" record makes freshConsents read the account's AI
    // version again.
    serverAi.reset();
}

QCoro::Task<void> FakeConsentCodeBackend::withdrawConsent(QString kind, std::optional<QString> sessionToken)
{
    const Turn turn = co_await enter(makeCall(QStringLiteral("withdrawConsent"), sessionToken, kind), true);
    if (turn.scripted())
        co_return;
    if (kind == u"ai")
        accountOf(turn.userId).user.aiConsentVersion.reset();
    serverAi.reset();
}

QCoro::Task<ConsentSnapshot> FakeConsentCodeBackend::freshConsents(std::optional<QString> sessionToken)
{
    const Turn turn = co_await enter(makeCall(QStringLiteral("freshConsents"), sessionToken), true);
    if (turn.scripted())
        co_return turn.answer<ConsentSnapshot>();
    const OvraUser &user = accountOf(turn.userId).user;
    ConsentSnapshot snapshot;
    // The optionals are nested: an empty outer one means no override, while an outer one holding
    // nullopt reports no AI consent even if the account has a version.
    snapshot.ai = serverAi ? *serverAi : user.aiConsentVersion;
    snapshot.health = user.healthConsentVersion;
    snapshot.terms = user.termsVersion.has_value();
    co_return snapshot;
}

bool FakeConsentCodeBackend::knowsOperation(const QString &operation) const
{
    return FakeCodeBackend::knowsOperation(operation) || operation == u"recordConsent"
           || operation == u"withdrawConsent" || operation == u"freshConsents";
}
