#pragma once

#include <QString>
#include <Qt>

// The language code of a locale name ("de", "de_CH", "de-AT", "zh_Hant_TW"), lower case, with
// deprecated codes replaced by their current ones ("iw" -> "he", "mo" -> "ro", ...).
QString canonicalLanguageCode(const QString &locale);

// The locale as language, script and country joined by underscores, its language code made
// canonical as above: "iw-IL" -> "he_IL". For messages about a locale.
QString canonicalLocaleName(const QString &locale);

// Arabic and Persian are written right to left, every other language left to right.
Qt::LayoutDirection layoutDirectionFor(const QString &locale);
