#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

// The finder's patterns are written in ECMAScript syntax. These helpers translate a pattern to
// PCRE2 where the two dialects disagree and match it on UTF-16 views of the text.
namespace deadline_regex {

enum class Case { sensitive, insensitive };

// ECMAScript source -> PCRE2 source: \d is ASCII digits only, \s includes every Unicode space and
// line terminator (U+00A0, U+202F, U+FEFF ...), $ is the very end of the subject and . stops at
// line terminators.
QString translate(const QString &ecmaSource);

// Compiles a translated pattern with Unicode properties; invalid sources abort in debug builds.
QRegularExpression compile(const QString &ecmaSource, Case c);

// True for the characters of ECMAScript's \s.
bool isSpaceOutsideAscii(char16_t u);
inline bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    return isSpaceOutsideAscii(u);
}

// Whether a subject is known to hold no lone surrogate. PCRE2 otherwise checks the subject from
// the offset to its end on every call, which makes repeated calls on a long text quadratic.
enum class Subject { unchecked, valid };

// The first match in subject at or after from; look-behinds see what lies before from.
QRegularExpressionMatch first(const QRegularExpression &re, QStringView subject, qsizetype from = 0,
                              Subject kind = Subject::unchecked);

// The match that starts exactly at pos, if any.
QRegularExpressionMatch at(const QRegularExpression &re, QStringView subject, qsizetype pos,
                           Subject kind = Subject::unchecked);

// Whether a named group took part in the match.
inline bool present(const QRegularExpressionMatch &m, QStringView name)
{
    return m.capturedStart(name) >= 0;
}

// Lone surrogates make PCRE2 refuse a subject; this replaces each with U+FFFD, keeping the length.
// Windows cut out of a text go through it, as a cut may split a pair.
QString withoutLoneSurrogates(const QString &text);
bool hasLoneSurrogate(QStringView text);

} // namespace deadline_regex
