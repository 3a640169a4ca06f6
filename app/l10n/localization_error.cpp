/*
 * Carries localisation failures as exceptions whose text survives the trip through
 * std::runtime_error, and words the message for an unsupported locale.
 */
#include "l10n/localization_error.h"

#include "l10n/locale_codes.h"

LocalizationError::LocalizationError(const QString &message) : std::runtime_error(message.toStdString()) {}

// The constructor stores the text as UTF-8 through toStdString, so it must be read back as UTF-8
// to keep non-ASCII characters.
QString LocalizationError::message() const
{
    return QString::fromUtf8(what());
}

QString unsupportedLocaleMessage(const QString &locale)
{
    return QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"")
           + canonicalLocaleName(locale)
           + QStringLiteral("\". This is likely an issue with the localizations generation tool. "
                            "Please report it with a reproducible sample and the configuration of "
                            "the localizations generator (app/l10n/messages.json).");
}
