#pragma once

#include "platform/diagnostics/throw_site.h"

#include <QString>

#include <stdexcept>

// A defect in the localisation set-up, such as a lookup for a language the application has no
// texts for. Never a user error: the application only ever holds supported languages.
class LocalizationError : public std::runtime_error, public ThrowSite
{
public:
    explicit LocalizationError(const QString &message);
    QString message() const;
};

// The message for a lookup of a language without texts; the locale is named with its language
// code made canonical ("iw-IL" is reported as "he_IL").
QString unsupportedLocaleMessage(const QString &locale);
