#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppController;
class Clock;
class Preferences;
struct OvraUser;

// The version of the AI consent texts in force; a user has the AI consent only in this version.
inline constexpr char aiConsentVersion[] = "e2-2026-11-25";
// The consent kind the backend records and withdraws.
inline constexpr char aiConsentKind[] = "ai";

bool hasAiConsent(const std::optional<OvraUser> &user);
// Whether consents are recorded at all: not in the sample workspace, and only by a backend that
// keeps consent records.
bool recordsConsents(const AppController &app);

// The full consent text split into five paragraphs when it has exactly nine sentences (pairs
// of sentences, the ninth alone); otherwise the whole text as the one paragraph.
QStringList aiConsentParagraphs(const QString &text);

// What ensureAiConsent needs of the screen it runs on.
struct AiConsentPrompt
{
    // Shows the consent dialog; true only when the person agreed.
    std::function<QCoro::Task<bool>()> ask;
    // Shows a sentence in the screen's message bar (nothing when it has none).
    std::function<void(const QString &)> message;
    // The screen is still there.
    std::function<bool()> mounted;
    // The language code of the screen's texts, recorded with the consent ("en").
    std::function<QString()> localeName;
    // The sentence for an error code.
    std::function<QString(const QString &)> errorText;
};

// Makes sure the AI consent is in place before an AI action: true when it is (now) given and
// recorded where consents are recorded; false when the person declined, the screen went away
// or a server step failed (its sentence was shown). Nothing is recorded before the person
// agreed, and true never comes before the record has been written. Errors other than
// ApiFailure reach the caller.
QCoro::Task<bool> ensureAiConsent(AppController &app, AiConsentPrompt prompt);

// The AI choice made during onboarding, before any account exists: kept on this device for
// 24 hours under "ai_consent_choice" and recorded after the next sign-in.
inline constexpr char aiConsentChoiceKey[] = "ai_consent_choice";
inline constexpr qint64 aiConsentChoiceMaxAgeMs = 86'400'000;

// Stores "version|languageCode|milliseconds since the epoch"; false when it was not stored.
bool rememberAiConsentChoice(Preferences &preferences, const Clock &clock,
                             const QString &languageCode);
// Removes the entry; false when it could not be removed.
bool clearAiConsentChoice(Preferences &preferences);
// After a sign-in: records the remembered agreement when it is usable, at most 24 hours old,
// the sample workspace is closed, a user is signed in on a backend that records consents and
// the user lacks the current AI consent. 1 when a record was attempted, else 0. The entry is
// removed unless no user or no recording backend was there to take it; ApiFailure is ignored.
QCoro::Task<int> applyAiConsentChoice(AppController &app, Preferences &preferences,
                                      const Clock &clock);
