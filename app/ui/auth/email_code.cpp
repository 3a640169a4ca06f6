/*
 * Recognises e-mail addresses and codes, and reduces typed or pasted text to a code.
 * normalizeEmailCode maps other digit forms to ASCII first, since the code patterns know only 0 to
 * 9; extractEmailCode builds on it, and formatEmailCodeEdit uses that for pastes. The patterns are
 * function-local statics, built on first use and then shared.
 */
#include "ui/auth/email_code.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &codePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{6,10}$"));
    return pattern;
}

const QRegularExpression &codeDigits()
{
    // The look-arounds accept only complete runs: a 12-digit number gives no match instead of its
    // first 10 digits.
    static const QRegularExpression pattern(QStringLiteral("(?<![0-9])[0-9]{6,10}(?![0-9])"));
    return pattern;
}

const QRegularExpression &digitsSpacesDashes()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9\\s\\-\\x{2010}-\\x{2015}\\x{00A0}]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool isCodeDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
}

} // namespace

bool isAuthEmail(const QString &text)
{
    return emailPattern().match(text.trimmed()).hasMatch();
}

bool isAuthCode(const QString &normalizedCode)
{
    return codePattern().match(normalizedCode).hasMatch();
}

QString normalizeEmailCode(const QString &text)
{
    QString result = text.trimmed();
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        // Replaces one character by one, so the length stays: U+0663 is 3 above U+0660 and becomes
        // '3'.
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return result;
}

std::optional<QString> extractEmailCode(const std::optional<QString> &text, std::optional<int> preferLength)
{
    if (!text)
        return std::nullopt;
    const QString normalized = normalizeEmailCode(*text);
    // Text of digits, spaces and dashes alone is read as one code in groups: "1234-56 78" gives
    // "12345678". With fewer than 6 or more than 10 digits the answer is none, without a search
    // for shorter runs.
    if (digitsSpacesDashes().match(normalized).hasMatch()) {
        QString digits;
        for (QChar c : normalized)
            if (c >= u'0' && c <= u'9')
                digits += c;
        if (digits.size() >= 6 && digits.size() <= 10)
            return digits;
        return std::nullopt;
    }
    QStringList distinct;
    auto it = codeDigits().globalMatch(normalized);
    while (it.hasNext()) {
        const QString run = it.next().captured(0);
        // A code repeated in the text counts once, so an e-mail that names it twice still has a
        // single candidate.
        if (!distinct.contains(run))
            distinct << run;
    }
    // A single candidate is taken whatever preferLength says.
    if (distinct.size() == 1)
        return distinct.first();
    if (!preferLength)
        return std::nullopt;
    // With "482913" and "20304050" in the text, a preferred length of 8 picks the second. Two
    // different runs of that length are ambiguous and give none.
    std::optional<QString> found;
    for (const QString &run : distinct) {
        if (run.size() != *preferLength)
            continue;
        if (found)
            return std::nullopt;
        found = run;
    }
    return found;
}

int emailCodeAutoLength(bool reviewAddress)
{
    return reviewAddress ? 10 : 8;
}

CodeFieldValue formatEmailCodeEdit(const CodeFieldValue &oldValue, const CodeFieldValue &newValue)
{
    const bool paste = newValue.text.size() - oldValue.text.size() >= 2;
    std::optional<QString> candidate;
    if (paste)
        candidate = extractEmailCode(newValue.text);
    // Reached by typing and by a paste without a single code. An 11th typed digit is cut off the
    // end, but a paste of more than 10 digits leaves the old value. Digits keep their script here;
    // normalizeEmailCode converts them when the code is read.
    if (!candidate) {
        QString digits;
        for (QChar c : newValue.text)
            if (isCodeDigit(c))
                digits += c;
        if (digits.size() > 10) {
            if (paste)
                return oldValue;
            digits.truncate(10);
        }
        candidate = digits;
    }
    // Unchanged text keeps the cursor where the edit left it; rewritten text puts it at the end.
    if (*candidate == newValue.text)
        return newValue;
    return {*candidate, int(candidate->size())};
}
