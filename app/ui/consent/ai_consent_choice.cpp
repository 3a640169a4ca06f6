/*
 * Keeps an agreement to AI in the preferences until there is an account to record it for. The
 * entry is one text of version, language and time, written by rememberAiConsentChoice and judged
 * by usableAiConsentChoice. applyAiConsentChoice reads it after a sign-in, records it if it still
 * counts and then removes it. Storage errors are caught throughout, so they do not make a sign-in
 * fail.
 */
#include "ui/consent/ai_consent_choice.h"

#include "app_controller.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/clock.h"
#include "services/preferences.h"
#include "ui/kit/logging.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

namespace {

void removeQuietly(Preferences &preferences)
{
    try {
        preferences.remove(aiConsentChoiceKey);
    } catch (const std::exception &error) {
        qCDebug(uiLog) << "the stored AI consent choice could not be removed:" << error.what();
    } catch (...) {
        qCDebug(uiLog) << "the stored AI consent choice could not be removed";
    }
}

} // namespace

bool rememberAiConsentChoice(Preferences &preferences, const Clock &clock, const QString &languageCode)
{
    // For German the entry reads like version|de|1700000000000, with the time in milliseconds
    // since the epoch.
    const QString entry = currentAiConsentVersion + QLatin1Char('|') + languageCode + QLatin1Char('|')
                          + QString::number(clock.now().toMSecsSinceEpoch());
    try {
        return preferences.setValue(aiConsentChoiceKey, entry);
    } catch (...) {
        return false;
    }
}

bool clearAiConsentChoice(Preferences &preferences)
{
    try {
        return preferences.remove(aiConsentChoiceKey);
    } catch (...) {
        return false;
    }
}

std::optional<QString> usableAiConsentChoice(const QString &entry, qint64 nowMs)
{
    // Anchored to the whole text: "$" would also match before a final line feed.
    static const QRegularExpression timePattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,15}")));
    const QStringList parts = entry.split(QLatin1Char('|'));
    if (parts.size() != 3)
        return std::nullopt;
    // split keeps empty parts, so an entry with nothing between its bars still has three parts and
    // is refused only here.
    for (const QString &part : parts)
        if (part.isEmpty())
            return std::nullopt;
    // At most 15 digits always fit into a qint64, so the conversion below cannot overflow.
    if (parts[0] != currentAiConsentVersion || !timePattern.match(parts[2]).hasMatch())
        return std::nullopt;
    const qint64 age = nowMs - parts[2].toLongLong();
    // An age of 86400000 ms still passes and 86400001 does not. A negative age means the clock now
    // stands before the time of the choice, and that is refused too.
    if (age < 0 || age > aiConsentChoiceLifetimeMs)
        return std::nullopt;
    return parts[1];
}

void enterDemoWithoutAiChoice(AppController &app)
{
    app.enterDemo();
    clearAiConsentChoice(app.preferences());
}

QCoro::Task<int> applyAiConsentChoice(AppController &app)
{
    Preferences &preferences = app.preferences();
    std::optional<QString> entry;
    try {
        entry = preferences.string(aiConsentChoiceKey);
    } catch (...) {
        co_return 0;
    }
    if (!entry)
        co_return 0;
    // In the sample workspace the entry is treated like an expired one and is removed without
    // being recorded.
    const std::optional<QString> language =
        app.session().isDemo() ? std::nullopt
                               : usableAiConsentChoice(*entry, app.clock().now().toMSecsSinceEpoch());
    if (!language) {
        removeQuietly(preferences);
        co_return 0;
    }
    // The entry stays stored here, so a later sign-in can still use it within its lifetime.
    if (!app.session().user() || !app.session().keepsConsents())
        co_return 0;
    if (app.session().user()->aiConsentVersion == currentAiConsentVersion) {
        removeQuietly(preferences);
        co_return 0;
    }
    try {
        // The version recorded here has to equal aiConsentVersion in ai_consent.h, which
        // hasAiConsent compares with; the two constants must change together.
        QCoro::Task<void> recording =
            forOwner(&app, app.session().recordConsent(QStringLiteral("ai"), *language, currentAiConsentVersion));
        co_await std::move(recording);
        QCoro::Task<bool> refreshing = forOwner(&app, app.session().refreshAccount());
        co_await std::move(refreshing);
    } catch (const ApiFailure &failure) {
        // The choice is made once: it is not kept for another try.
        qCDebug(uiLog) << "the stored AI consent choice was not recorded:" << failure.code();
    }
    // Reached after success and after an ApiFailure. Any other error, such as OwnerGone, leaves
    // the function earlier and the entry stays.
    removeQuietly(app.preferences());
    co_return 1;
}
