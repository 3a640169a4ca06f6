/*
 * Decides whether an AI action may go ahead and obtains the consent if it is missing.
 * ensureAiConsent first checks a cached consent against the server, asks through the prompt if
 * that does not settle it, and records a yes before reporting it as given. The screen is checked
 * again after the person has answered, since it may have closed meanwhile.
 */
#include "ui/consent/ai_consent.h"

#include "app_controller.h"
#include "models/user.h"
#include "services/backend/api_failure.h"

#include <QRegularExpression>

namespace {

QString version()
{
    return QString::fromLatin1(aiConsentVersion);
}

} // namespace

bool hasAiConsent(const std::optional<OvraUser> &user)
{
    // The versions must match exactly, so a consent to another version of the texts counts as
    // none.
    return user && user->aiConsentVersion == version();
}

bool recordsConsents(const AppController &app)
{
    return !app.session().isDemo() && app.session().keepsConsents();
}

QStringList aiConsentParagraphs(const QString &text)
{
    // White space after a sentence's end; a full stop inside a number ends nothing.
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    // "It costs 3.50 now. Fine." gives two pieces: the point in 3.50 has no white space after it.
    const QStringList pieces = text.split(sentenceEnd);
    if (pieces.size() != 9)
        return {text};
    QStringList paragraphs;
    // i takes 0, 2, 4 and 6, joining pieces 0 to 7 in pairs; piece 8 follows alone, which makes
    // five paragraphs.
    for (int i = 0; i < 8; i += 2)
        paragraphs << pieces.at(i) + QLatin1Char(' ') + pieces.at(i + 1);
    paragraphs << pieces.at(8);
    return paragraphs;
}

QCoro::Task<AiConsentOutcome> ensureAiConsent(AppController &app, AiConsentPrompt prompt)
{
    const bool records = recordsConsents(app);
    // Only a cached yes is checked with the server. A cached no goes straight to the question.
    if (records && hasAiConsent(app.session().user())) {
        // The cached account may be older than a withdrawal on another device.
        try {
            QCoro::Task<ConsentSnapshot> reading = app.session().freshConsents();
            const ConsentSnapshot fresh = co_await std::move(reading);
            if (fresh.ai == version())
                co_return AiConsentOutcome{true};
            // The server no longer has this version, so the cached account is brought up to date
            // and the person is asked again below.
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
    // Where nothing is recorded, the yes holds for this call only and the next call asks again.
    if (records) {
        if (!prompt.screen)
            co_return AiConsentOutcome{};
        try {
            QCoro::Task<void> recording =
                app.session().recordConsent(QString::fromLatin1(aiConsentKind), prompt.localeName(), version());
            co_await std::move(recording);
        } catch (const ApiFailure &failure) {
            co_return AiConsentOutcome{false, failure.code()};
        }
        // A failed re-read does not undo the record: the answer stays true.
        co_await app.session().refreshAccount();
    }
    co_return AiConsentOutcome{true};
}
