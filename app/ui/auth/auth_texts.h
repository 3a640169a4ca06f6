#pragma once

#include <QString>

#include <optional>

class AppLocalizations;

// The text the sign-in screen shows for an error code: its own sentences for the sign-in
// codes, errorMessage for every other code.
QString authErrorText(const AppLocalizations &l, const QString &code);

// The modes of the password form.
enum class AuthMode { login, registration, reset };

// Title, body and main button of the password form.
struct AuthFormTexts
{
    QString title;
    QString body;
    QString button;
};

// hasChallenge: a code was sent and is to be entered; needsCode: the mode asks for a code first.
AuthFormTexts authFormTexts(const AppLocalizations &l, AuthMode mode, bool hasChallenge, bool needsCode,
                            bool resent);

// The message for a password in this mode, or none when it is acceptable.
std::optional<QString> passwordProblem(const AppLocalizations &l, AuthMode mode, const QString &password);
