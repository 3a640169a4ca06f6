#pragma once

#include <QString>

#include <optional>

// Checks and clean-up of what a person types or pastes as an e-mail address or e-mailed code.
// Codes are digits only; Arabic-Indic and extended Arabic-Indic digits count as 0 to 9.

// The trimmed text looks like an address: something, an at sign, something, a dot, something,
// with no white space and no second at sign.
bool isAuthEmail(const QString &text);
// A normalised code of 6 to 10 ASCII digits.
bool isAuthCode(const QString &normalizedCode);
// Trimmed, with Arabic-Indic and extended Arabic-Indic digits turned into ASCII digits.
QString normalizeEmailCode(const QString &text);
// The one code in a text (a typed code, a code with spaces or dashes, or a whole e-mail), or
// none when there is no code or no single one. preferLength picks among several candidates.
std::optional<QString> extractEmailCode(const std::optional<QString> &text,
                                        std::optional<int> preferLength = std::nullopt);
// The code length that completes by itself: 10 for the store-review address, else 8.
int emailCodeAutoLength(bool reviewAddress);

// The code field's text and cursor before or after an edit.
struct CodeFieldValue
{
    QString text;
    int cursor = 0;

    bool operator==(const CodeFieldValue &) const = default;
};

// What the code field keeps of an edit: a paste (growth of two or more) is reduced to the code
// it holds; otherwise only digits stay, at most ten; a paste with too many digits is refused.
CodeFieldValue formatEmailCodeEdit(const CodeFieldValue &oldValue, const CodeFieldValue &newValue);
