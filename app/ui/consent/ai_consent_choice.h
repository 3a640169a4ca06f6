#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class AppController;
class Clock;
class Preferences;

// An agreement to AI given during onboarding, before any account exists, is remembered on this
// device for a day and recorded after the next sign-in.

// The AI consent version that is current now.
inline const QString currentAiConsentVersion = QStringLiteral("e2-2026-11-25");
inline const QString aiConsentChoiceKey = QStringLiteral("ai_consent_choice");
// How long a remembered agreement stays usable, in milliseconds.
inline constexpr qint64 aiConsentChoiceLifetimeMs = 24LL * 60 * 60 * 1000;

// Writes the choice with the current time; answers whether it was stored.
bool rememberAiConsentChoice(Preferences &preferences, const Clock &clock, const QString &languageCode);
// Answers whether nothing is stored any more.
bool clearAiConsentChoice(Preferences &preferences);

// The language of a stored entry that may still be recorded at nowMs: the current version,
// three non-empty parts, a time of at most 15 digits, and an age from 0 to 24 hours inclusive.
std::optional<QString> usableAiConsentChoice(const QString &entry, qint64 nowMs);

// Opens the sample workspace and drops a remembered choice (a failure of that is ignored).
void enterDemoWithoutAiChoice(AppController &app);

// After a sign-in: records the remembered agreement when it is still usable and the account
// lacks the current AI consent. Answers 1 when a record was attempted, else 0.
QCoro::Task<int> applyAiConsentChoice(AppController &app);
