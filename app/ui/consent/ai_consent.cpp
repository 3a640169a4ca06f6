#include "ui/consent/ai_consent.h"

#include "app_controller.h"
#include "models/user.h"
#include "services/backend/api_failure.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"

#include <QRegularExpression>

namespace {

ConsentBackend *consentBackend(AppController &app)
{
    return dynamic_cast<ConsentBackend *>(&app.backend());
}

QString version()
{
    return QString::fromLatin1(aiConsentVersion);
}

} // namespace

bool hasAiConsent(const std::optional<OvraUser> &user)
{
    return user && user->aiConsentVersion == version();
}

bool recordsConsents(const AppController &app)
{
    return !app.session().isDemo() && dynamic_cast<const ConsentBackend *>(&app.backend()) != nullptr;
}

QStringList aiConsentParagraphs(const QString &text)
{
    // White space after a sentence's end; a full stop inside a number ends nothing.
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = text.split(sentenceEnd);
    if (pieces.size() != 9)
        return {text};
    QStringList paragraphs;
    for (int i = 0; i < 8; i += 2)
        paragraphs << pieces.at(i) + QLatin1Char(' ') + pieces.at(i + 1);
    paragraphs << pieces.at(8);
    return paragraphs;
}

QCoro::Task<AiConsentOutcome> ensureAiConsent(AppController &app, AiConsentPrompt prompt)
{
    const bool records = recordsConsents(app);
    if (records && hasAiConsent(app.session().user())) {
        // The cached account may be older than a withdrawal on another device.
        try {
            QCoro::Task<ConsentSnapshot> reading =
                consentBackend(app)->freshConsents(app.session().sessionId());
            const ConsentSnapshot fresh = co_await std::move(reading);
            if (fresh.ai == version())
                co_return AiConsentOutcome{true};
            co_await app.session().refreshAccount();
        } catch (const ApiFailure &failure) {
            co_return AiConsentOutcome{false, failure.code()};
        }
    }
    if (!prompt.screen)
        co_return AiConsentOutcome{};
    QCoro::Task<bool> asking = prompt.ask();
    const bool agreed = co_await std::move(asking);
    if (!agreed)
        co_return AiConsentOutcome{};
    if (records) {
        if (!prompt.screen)
            co_return AiConsentOutcome{};
        ConsentBackend *backend = consentBackend(app);
        if (!backend) // the workspace changed while the dialog was open
            co_return AiConsentOutcome{};
        try {
            QCoro::Task<void> recording = backend->recordConsent(QString::fromLatin1(aiConsentKind),
                                                                 prompt.localeName(),
                                                                 app.session().sessionId(), version());
            co_await std::move(recording);
        } catch (const ApiFailure &failure) {
            co_return AiConsentOutcome{false, failure.code()};
        }
        // A failed re-read does not undo the record: the answer stays true.
        co_await app.session().refreshAccount();
    }
    co_return AiConsentOutcome{true};
}
