/*
 * Turns the raw text of a document into running text, cuts that into sentences, and holds the
 * German word lists that the patterns are built from. normalizePage replaces each run of line and
 * page breaks by a space or, at a real boundary, by a line feed, and notes in stretches where the
 * kept characters came from. sentencesOfClean then cuts at those line feeds and at closing marks.
 * offsetAt and originalSlice lead back from a normalised position to the raw text.
 */
#include "services/deadlines/deadline_text.h"

#include "services/deadlines/deadline_regex.h"

#include <QBitArray>

#include <algorithm>

using deadline_regex::Case;

namespace {

// The characters that a break swallows along with itself. Other white space, such as a no-break
// space, ends the run and stays in the text.
bool isRunSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLetter(QChar c)
{
    return c.isLetter();
}

bool isLowercase(QChar c)
{
    return c.category() == QChar::Letter_Lowercase;
}

bool isUppercase(QChar c)
{
    return c.category() == QChar::Letter_Uppercase;
}

// Matches the start of "2. Zahlung" but not of "3. März", which is a date. The month must be a
// whole word, so "3. Maier" still counts as a numbered line.
const QRegularExpression &numberLinePattern()
{
    static const QRegularExpression re =
        deadline_regex::compile(QStringLiteral("\\d{1,2}\\.[ \\t]+(?!(?:") + monthNameAlternatives()
                                    + QStringLiteral(")(?![\\p{L}\\p{N}_]))(?=\\p{L})"),
                                Case::insensitive);
    return re;
}

const QRegularExpression &monthAfterPattern()
{
    static const QRegularExpression re =
        deadline_regex::compile(QStringLiteral("\\s+(?:") + monthNameAlternatives()
                                    + QStringLiteral(")(?![\\p{L}\\p{N}_])"),
                                Case::insensitive);
    return re;
}

// One alternative per abbreviation. No match of one abbreviation can overlap a match of another,
// so a single scan marks the same full stops as one scan per abbreviation would.
const QRegularExpression &abbreviationPattern()
{
    static const QRegularExpression re = [] {
        QStringList alternatives;
        for (const QString &abbreviation : sentenceAbbreviations()) {
            QStringList pieces;
            // "z. B." gives the pieces z and B and becomes z\.\s?B\., which finds "z.B." as well
            // as "z. B.".
            for (const QString &piece : abbreviation.split(u'.')) {
                const QString trimmed = piece.trimmed();
                if (!trimmed.isEmpty())
                    pieces << QRegularExpression::escape(trimmed);
            }
            alternatives << pieces.join(QStringLiteral("\\.\\s?")) + QStringLiteral("\\.");
        }
        // The lookbehind asks for the start of a word. Without it the entry "S." would match the
        // end of "Haus." and protect a full stop that closes a sentence.
        return deadline_regex::compile(QStringLiteral("(?<![\\p{L}\\p{N}_])(?:") + alternatives.join(u'|')
                                           + u')',
                                       Case::insensitive);
    }();
    return re;
}

// raw holds no lone surrogate.
bool startsListItem(const QString &raw, qsizetype i)
{
    if (i >= raw.size())
        return false;
    const QChar c = raw.at(i);
    if ((c == u'-' || c == u'\u2022' || c == u'*') && i + 1 < raw.size() && raw.at(i + 1) == u' ')
        return true;
    if (!isDigit(c))
        return false;
    const QRegularExpressionMatch m =
        deadline_regex::at(numberLinePattern(), raw, i, deadline_regex::Subject::valid);
    // The pattern ignores case and accepts any letter, so the capital is tested here: "2. Zahlung"
    // starts an item, "2. zahlung" does not.
    return m.hasMatch() && m.capturedEnd() < raw.size() && isUppercase(raw.at(m.capturedEnd()));
}

// j is the position just after the mark. The end of the text closes a sentence, as does white
// space followed by a capital, an opening quotation mark or a bracket. "3.5" has no white space
// and goes on. A mark right before a line feed gives false, because the line feed itself makes the
// cut.
bool endsSentence(QStringView text, qsizetype j)
{
    const qsizetype start = j;
    while (j < text.size() && text.at(j) != u'\n' && deadline_regex::isSpace(text.at(j)))
        ++j;
    if (j >= text.size())
        return true;
    if (j == start)
        return false;
    const QChar c = text.at(j);
    return isUppercase(c) || c == u'\u201E' || c == u'"' || c == u'(';
}

} // namespace

qsizetype NormalizedPage::offsetAt(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < text.size());
    // Finds the last stretch that starts at or before i. There always is one, as the first stretch
    // starts at 0. The raw text "ab-", line feed, "cd" becomes "abcd" with stretches {0, 0} and
    // {2, 4}, so index 3 maps to 4 + (3 - 2) = 5.
    const auto it = std::upper_bound(stretches.begin(), stretches.end(), i,
                                     [](qsizetype value, const Stretch &s) { return value < s.start; });
    const Stretch &s = *(it - 1);
    return s.rawStart + (i - s.start);
}

QString NormalizedPage::originalSlice(const QString &raw, qsizetype start, qsizetype end) const
{
    if (start >= end)
        return QString();
    const qsizetype from = offsetAt(start);
    // Maps the last character and adds 1 instead of mapping end, which may lie past the text or in
    // a later stretch. For "ab" in the example of offsetAt, end 2 would map to 4 and drag in the
    // hyphen and the line feed.
    return raw.mid(from, offsetAt(end - 1) - from + 1);
}

NormalizedPage normalizePage(const QString &raw, bool pageBreakIsBoundary)
{
    // Positions in safe are recorded as raw positions, so the replacement has to keep the length.
    const QString safe = deadline_regex::withoutLoneSurrogates(raw);
    const qsizetype n = safe.size();
    // Without line or page breaks nothing changes: the text is shared instead of copied.
    if (!safe.contains(u'\n') && !safe.contains(u'\f')) {
        QList<NormalizedPage::Stretch> whole;
        if (n > 0)
            whole.append({0, 0});
        return NormalizedPage{safe, std::move(whole)};
    }
    // The output is never longer than the input: write into buffers of that size, cut at the end.
    QString text(n, Qt::Uninitialized);
    QList<NormalizedPage::Stretch> stretches;
    qsizetype expected = -1; // the raw index that would continue the current stretch
    QChar *out = text.data();
    // Opens a new stretch only where the raw position jumps; a character that follows on directly
    // belongs to the current one.
    const auto trace = [&](qsizetype k, qsizetype rawIndex) {
        if (rawIndex != expected)
            stretches.append({k, rawIndex});
        expected = rawIndex + 1;
    };
    qsizetype k = 0;
    const QChar *in = safe.constData();
    QChar lastMark;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = in[i];
        // Joins a word divided at the end of a line: "Zahl-" and "ung" become "Zahlung". Before a
        // capital the hyphen stays, since it may belong to the word. The bounds checks must come
        // before the reads at i - 1 and i + 2.
        if (c == u'-' && i + 1 < n && i > 0
            && (in[i + 1] == u'\n' || (in[i + 1] == u'\f' && !pageBreakIsBoundary)) && isLetter(in[i - 1])
            && i + 2 < n && isLowercase(in[i + 2])) {
            i += 2;
            continue;
        }
        if (c != u'\n' && c != u'\f') {
            trace(k, i);
            out[k++] = c;
            if (!deadline_regex::isSpace(c))
                lastMark = c;
            ++i;
            continue;
        }
        const qsizetype s = i;
        int lineFeeds = 0;
        int formFeeds = 0;
        // Takes the whole run, so i then stands on the first character of the next line, where
        // startsListItem looks for an item.
        while (i < n && isRunSpace(in[i])) {
            if (in[i] == u'\n')
                ++lineFeeds;
            else if (in[i] == u'\f')
                ++formFeeds;
            ++i;
        }
        const bool endsWithMark = lastMark == u'.' || lastMark == u'!' || lastMark == u'?';
        // A single page break within a sentence becomes a space, so the sentence goes on over the
        // page; after a closing mark it becomes a boundary.
        const bool hard = lineFeeds >= 2 || formFeeds >= 2 || startsListItem(safe, i)
                          || (formFeeds >= 1 && (pageBreakIsBoundary || endsWithMark));
        // The one character written for the run maps to the run's first raw character.
        trace(k, s);
        out[k++] = hard ? u'\n' : u' ';
    }
    text.truncate(k);
    // Lone surrogates became U+FFFD (PCRE2 refuses them); quotes are taken from the raw text.
    return NormalizedPage{std::move(text), std::move(stretches)};
}

namespace {

// text holds no lone surrogate.
QList<TextSpan> sentencesOfClean(QStringView text)
{
    QList<TextSpan> spans;
    const qsizetype n = text.size();
    if (n == 0)
        return spans;
    // Marks the full stops of abbreviations beforehand, so that "Nr. A" is not cut although a
    // capital follows.
    QBitArray isProtected{int(n)};
    auto it = abbreviationPattern().globalMatch(text, 0, QRegularExpression::NormalMatch,
                                                QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        for (qsizetype k = m.capturedStart(); k < m.capturedEnd(); ++k)
            if (text.at(k) == u'.')
                isProtected.setBit(int(k));
    }
    qsizetype b = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            // The line feed belongs to neither sentence, whereas a closing mark further down stays
            // with the one it ends.
            spans << TextSpan{b, i};
            b = i + 1;
            continue;
        }
        if (c != u'.' && c != u'!' && c != u'?')
            continue;
        if (!endsSentence(text, i + 1) || isProtected.testBit(int(i)))
            continue;
        // Keeps "am 12. Mai" whole: the full stop after a digit is part of the date when a month
        // name follows.
        if (c == u'.' && i > 0 && isDigit(text.at(i - 1))
            && deadline_regex::at(monthAfterPattern(), text, i + 1, deadline_regex::Subject::valid).hasMatch())
            continue;
        spans << TextSpan{b, i + 1};
        b = i + 1;
    }
    // Text after the last cut still forms a sentence, even without a closing mark.
    if (b < n)
        spans << TextSpan{b, n};
    return spans;
}

} // namespace

QList<TextSpan> sentences(QStringView normalized)
{
    if (deadline_regex::hasLoneSurrogate(normalized))
        return sentencesOfClean(deadline_regex::withoutLoneSurrogates(normalized.toString()));
    return sentencesOfClean(normalized);
}

QList<TextSpan> sentences(const NormalizedPage &page)
{
    // normalizePage has already replaced lone surrogates, so the check is not repeated.
    return sentencesOfClean(page.text);
}

const QList<std::pair<QString, int>> &monthNames()
{
    static const QList<std::pair<QString, int>>
        table{{QStringLiteral("januar"), 1},    {QStringLiteral("februar"), 2},
              {QStringLiteral("märz"), 3},      {QStringLiteral("maerz"), 3},
              {QStringLiteral("marz"), 3},      {QStringLiteral("april"), 4},
              {QStringLiteral("mai"), 5},       {QStringLiteral("juni"), 6},
              {QStringLiteral("juli"), 7},      {QStringLiteral("august"), 8},
              {QStringLiteral("september"), 9}, {QStringLiteral("oktober"), 10},
              {QStringLiteral("november"), 11}, {QStringLiteral("dezember"), 12}};
    return table;
}

const QString &monthNameAlternatives()
{
    static const QString joined = [] {
        QStringList keys;
        for (const auto &entry : monthNames())
            keys << entry.first;
        // The names enter the patterns unescaped, so a key must hold no character with a meaning
        // in a regular expression.
        return keys.join(u'|');
    }();
    return joined;
}

const QStringList &sentenceAbbreviations()
{
    // A full stop of these entries makes no cut, even before a capital, so each addition also
    // joins sentences that end in it.
    static const QStringList list{QStringLiteral("z. B."), QStringLiteral("Nr."),   QStringLiteral("Abs."),
                                  QStringLiteral("bzw."),  QStringLiteral("ca."),   QStringLiteral("u. a."),
                                  QStringLiteral("geb."),  QStringLiteral("Str."),  QStringLiteral("S."),
                                  QStringLiteral("Tel."),  QStringLiteral("inkl."), QStringLiteral("evtl."),
                                  QStringLiteral("ggf."),  QStringLiteral("d. h."), QStringLiteral("vgl.")};
    return list;
}

QString foldUmlauts(const QString &source)
{
    // The result is pattern source, not text: "Fuß" becomes "Fu(?:ß|B|R)" and so also finds "FuB".
    // The source must not have these letters inside square brackets, where the inserted brackets
    // would change the meaning.
    QString out = source;
    out.replace(QChar(u'ä'), QStringLiteral("[äa]"));
    out.replace(QChar(u'ö'), QStringLiteral("[öo]"));
    out.replace(QChar(u'ü'), QStringLiteral("[üu]"));
    out.replace(QChar(u'Ä'), QStringLiteral("[ÄA]"));
    out.replace(QChar(u'Ö'), QStringLiteral("[ÖO]"));
    out.replace(QChar(u'Ü'), QStringLiteral("[ÜU]"));
    out.replace(QChar(u'ß'), QStringLiteral("(?:ß|B|R)"));
    return out;
}
