#pragma once

#include "services/settings/compiled_settings.h"

#include <QList>
#include <QString>

#include <optional>

// What an account row needs to decide whether its value moves under the title.
struct AccountRowMeasure
{
    double rowWidth = 0; // the row's available width, padding included
    double widestWord = 0; // the widest word of the title, in the title style
    double valueWidth = 0; // the value in the value style
    double textScale = 1.0; // the user's text scale
    bool hasValue = false;
    bool hasIcon = false;
    bool hasTrailingIcon = false;
};

// True when a word of the title would have to break beside the value. Never at a text scale
// of 1.2 or less, never without a value.
bool accountRowStacked(const AccountRowMeasure &measure);

// The title's words: split at runs of white space.
QStringList accountTitleWords(const QString &title);

// The links of the help section, in their order.
enum class AccountHelpLink { help, terms, privacy, imprint };
struct AccountHelpRow
{
    AccountHelpLink link;
    QString path; // relative to the web site
    QString id; // "legal-" and the path without any "/"
};
// Empty without a configured web site; the terms row only when the user's terms have a page.
QList<AccountHelpRow> accountHelpRows(const std::optional<QString> &termsVersion,
                                      const BuildSettings &settings = BuildSettings::compiled());

// Whether a normalised deletion code has the shape the server accepts (6 to 10 digits).
bool isDeletionCode(const QString &normalizedCode);
