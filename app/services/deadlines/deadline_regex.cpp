/*
 * Turns ECMAScript patterns into PCRE2 ones, runs them over UTF-16 text and finds or replaces lone
 * surrogates in that text. A source goes through translate inside compile, and the result is then
 * used with first, which searches onward, or at, which tests a single position. A caller may pass
 * Subject::valid only for text without lone surrogates, which hasLoneSurrogate can tell and
 * withoutLoneSurrogates ensures.
 */
#include "services/deadlines/deadline_regex.h"

namespace deadline_regex {
namespace {

// ECMAScript's WhiteSpace and LineTerminator characters.
const char16_t kSpaces[] = u"\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                           u"\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";

} // namespace

// Lists the same characters beyond ASCII as kSpaces, so a change to one needs the same change in
// the other, or isSpace and a translated \s would disagree.
bool isSpaceOutsideAscii(char16_t u)
{
    switch (u) {
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

// Walks the source once and tracks whether it is inside a bracket class, because a replacement
// there must not bring its own brackets. For example, \d+$ becomes [0-9]+\z, while [\d,] becomes
// [0-9,].
QString translate(const QString &src)
{
    const QString spaces = QString::fromUtf16(kSpaces);
    QString out;
    out.reserve(src.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src.at(i);
        // An escape is consumed as two characters, so \[ does not open a class and \$ stays a
        // literal dollar sign. A lone backslash at the end is copied as it is.
        if (c == u'\\' && i + 1 < src.size()) {
            const QChar n = src.at(++i);
            switch (n.unicode()) {
            case u'd':
                out += inClass ? QStringLiteral("0-9") : QStringLiteral("[0-9]");
                break;
            case u'D':
                // Inside a class the complement is written as two ranges, up to the slash just
                // before 0 and from the colon just after 9.
                out += inClass ? QStringLiteral("\\x{00}-/:-\\x{10FFFF}") : QStringLiteral("[^0-9]");
                break;
            case u'w':
                out += inClass ? QStringLiteral("A-Za-z0-9_") : QStringLiteral("[A-Za-z0-9_]");
                break;
            case u's':
                out += inClass ? spaces : u'[' + spaces + u']';
                break;
            case u'S':
                // Only used outside classes by the finder's patterns.
                out += QStringLiteral("[^") + spaces + u']';
                break;
            default:
                out += c;
                out += n;
                break;
            }
            continue;
        }
        // Within a class, $ and . are plain characters, so everything but escapes is copied
        // unchanged.
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'[':
            inClass = true;
            out += c;
            // A leading ] or ^] belongs to the class in PCRE2 but closes it in ECMAScript;
            // the finder's patterns have none.
            break;
        case u'$':
            // PCRE2's own $ would also match before a final line break.
            out += QStringLiteral("\\z");
            break;
        case u'.':
            out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QRegularExpression compile(const QString &ecmaSource, Case c)
{
    // This option widens PCRE2's \d, \w and \s to Unicode; the explicit sets written by translate
    // keep them at their ECMAScript meaning.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (c == Case::insensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(translate(ecmaSource), options);
    // Release builds drop this check, and an invalid pattern then simply matches nothing.
    Q_ASSERT_X(re.isValid(), "deadline_regex::compile", qPrintable(re.errorString() + u' ' + re.pattern()));
    return re;
}

namespace {

QRegularExpression::MatchOptions options(Subject kind)
{
    // With the check skipped, PCRE2's behaviour on a malformed subject is undefined, so valid is a
    // promise by the caller.
    return kind == Subject::valid ? QRegularExpression::DontCheckSubjectStringMatchOption
                                  : QRegularExpression::NoMatchOption;
}

} // namespace

QRegularExpressionMatch first(const QRegularExpression &re, QStringView subject, qsizetype from, Subject kind)
{
    return re.match(subject, from, QRegularExpression::NormalMatch, options(kind));
}

QRegularExpressionMatch at(const QRegularExpression &re, QStringView subject, qsizetype pos, Subject kind)
{
    // No match starts inside a surrogate pair (PCRE2 would refuse the offset).
    if (pos > 0 && pos < subject.size() && subject.at(pos).isLowSurrogate()
        && subject.at(pos - 1).isHighSurrogate())
        return QRegularExpressionMatch();
    // The whole subject is passed, not a slice from pos, so look-behinds still see the text before
    // it.
    return re.match(subject, pos, QRegularExpression::NormalMatch,
                    QRegularExpression::AnchorAtOffsetMatchOption | options(kind));
}

// Expects text without lone surrogates: a cut can then split a pair only at its two ends, so
// checking the first and last unit is enough. A window that starts on the low half of a pair gets
// U+FFFD there and keeps its length.
QString cutFromClean(const QString &text, qsizetype start, qsizetype end)
{
    QString window = text.mid(start, end - start);
    if (!window.isEmpty() && window.at(0).isLowSurrogate())
        window[0] = QChar(QChar::ReplacementCharacter);
    if (!window.isEmpty() && window.back().isHighSurrogate())
        window.back() = QChar(QChar::ReplacementCharacter);
    return window;
}

bool hasLoneSurrogate(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        // Skips the low half of a proper pair; a low half met on its own, or a high half without
        // one behind it, is lone.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            return true;
    }
    return false;
}

QString withoutLoneSurrogates(const QString &text)
{
    // Shares its data with text until the first replacement writes to it, so well-formed text is
    // not copied.
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < n && out.at(i + 1).isLowSurrogate())
                ++i;
            else
                out[i] = QChar(QChar::ReplacementCharacter);
        } else if (c.isLowSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

} // namespace deadline_regex
