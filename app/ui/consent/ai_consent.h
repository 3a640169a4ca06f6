#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppController;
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
    // The screen it runs on: once it is gone, nothing more is asked or recorded.
    QPointer<const QObject> screen;
    // The language code of the screen's texts, recorded with the consent ("en").
    std::function<QString()> localeName;
};

// How ensureAiConsent ended.
struct AiConsentOutcome
{
    bool given = false;
    // The error code of the server step that failed, for the screen to show while it is there.
    std::optional<QString> failure = std::nullopt;

    bool operator==(const AiConsentOutcome &) const = default;
};

// Makes sure the AI consent is in place before an AI action: given when it is (now) given and
// recorded where consents are recorded; not when the person declined, the screen went away or a
// server step failed (with its code). Nothing is recorded before the person agreed, and given
// never comes before the record has been written. Errors other than ApiFailure reach the caller.
QCoro::Task<AiConsentOutcome> ensureAiConsent(AppController &app, AiConsentPrompt prompt);
