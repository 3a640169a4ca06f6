/*
 * Chooses the wording of the sign-in form from plain state: an error code, the form's mode and
 * flags, or a password. The three functions keep no state and take their wording through the
 * localisations passed in, so a caller asks again when the mode or the language changes.
 */
#include "ui/auth/auth_texts.h"

#include "l10n/app_localizations.h"
#include "ui/domain/text_helpers.h"

QString authErrorText(const AppLocalizations &l, const QString &code)
{
    if (code == QLatin1String("invalid_verification_code"))
        return l.authInvalidCode();
    if (code == QLatin1String("email_verification_required"))
        return l.authEmailVerificationRequired();
    if (code == QLatin1String("account_recovery_unavailable"))
        return l.authAccountRecoveryUnavailable();
    if (code == QLatin1String("provider_unavailable"))
        return l.authEmailUnavailable();
    if (code == QLatin1String("conflict"))
        return l.authAccountExists();
    return errorMessage(l, code);
}

AuthFormTexts authFormTexts(const AppLocalizations &l, AuthMode mode, bool hasChallenge, bool needsCode,
                            bool resent)
{
    const QString codeBody = resent ? l.authCodeResent() : l.authCodeBody();
    switch (mode) {
    case AuthMode::reset:
        if (hasChallenge)
            return {l.authResetPassword(), codeBody, l.authResetPassword()};
        return {l.authResetPassword(), l.authResetBody(), l.authSendCode()};
    case AuthMode::registration:
        // A challenge outranks needsCode: with both flags set, the form shows the step for
        // entering the code.
        if (hasChallenge)
            return {l.authVerifyEmail(), codeBody, l.createAccount()};
        if (needsCode)
            return {l.createAccount(), l.authRegisterEmailBody(), l.authSendCode()};
        return {l.authTitle(), l.authBody(), l.createAccount()};
    case AuthMode::login:
        break;
    }
    return {l.authTitle(), l.authBody(), l.signIn()};
}

std::optional<QString> passwordProblem(const AppLocalizations &l, AuthMode mode, const QString &password)
{
    if (mode == AuthMode::login && password.isEmpty())
        return l.requiredField();
    // The minimum of 12 applies to a password being chosen; at login a 5-character password
    // passes, so an existing short one can still be tried.
    if (mode != AuthMode::login && password.size() < 12)
        return l.invalidPassword();
    // Counted in code points, not UTF-16 units: 128 emoji outside the basic plane have a size() of
    // 256 and still pass.
    if (password.toUcs4().size() > 128)
        return l.authPasswordTooLong();
    return std::nullopt;
}
