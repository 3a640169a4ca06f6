/*
 * Sorts a German sentence into a kind of deadline by its keywords, and reads periods such as
 * ‹binnen zwei Wochen› out of it as an amount and a unit. Both run on patterns that are compiled
 * once on first use. One table of number words feeds the period pattern as well as the step that
 * turns a match back into a number, so a word added there is recognised and converted alike.
 */
#include "services/deadlines/deadline_kinds.h"

#include "services/deadlines/deadline_regex.h"
#include "services/deadlines/deadline_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The keywords pass through foldUmlauts before they are compiled, so they fit text folded the same
// way; kindOf does not fold its argument itself.
QRegularExpression folded(const QString &source)
{
    return deadline_regex::compile(foldUmlauts(source), deadline_regex::Case::insensitive);
}

const std::array<std::pair<DeadlineKind, QRegularExpression>, 5> &kindPatterns()
{
    // Row order is the priority, because kindOf stops at the first row that matches, wherever the
    // word stands in the sentence. ‹Unterlagen› together with ‹Betrag› gives submitDocuments,
    // while ‹Widerspruch› together with ‹vorleg› gives objection, as the second submitDocuments
    // row comes later. The look-behind makes ‹zahl› count only at the start of a word, so ‹Anzahl›
    // is no payment, and the look-ahead rules out ‹zahlerst› and ‹zahlernummer›.
    static const std::array<std::pair<DeadlineKind, QRegularExpression>, 5> patterns{{
        {DeadlineKind::submitDocuments,
         folded(QStringLiteral("Nachweis|Unterlagen|einreich|reichen\\s+Sie|senden\\s+Sie"))},
        {DeadlineKind::payment,
         folded(QStringLiteral(
             "(?<![\\p{L}\\p{N}_])zahl(?!er(?:st|nummer))|(?<![\\p{L}\\p{N}_])bezahl|überweis|begleich|Betrag"))},
        {DeadlineKind::objection, folded(QStringLiteral("Widerspruch|Einspruch|Klage|Rechtsbehelf"))},
        {DeadlineKind::submitDocuments, folded(QStringLiteral("vorleg|nachreich|übersend"))},
        {DeadlineKind::reply,
         folded(QStringLiteral("antwort|mitteil|Rückmeldung|melden\\s+Sie\\s+sich|teilen\\s+Sie\\s+uns"))},
    }};
    return patterns;
}

// Number words as they may stand for an amount, in table order.
const QList<std::pair<QString, int>> &numberWords()
{
    // Entries are lower case because durationOf lowers the matched word before comparing. ‹fünf›
    // and ‹zwölf› also stand without umlaut, so both spellings are found.
    static const QList<std::pair<QString, int>>
        table{{QStringLiteral("ein"), 1},    {QStringLiteral("eine"), 1},   {QStringLiteral("einem"), 1},
              {QStringLiteral("einer"), 1},  {QStringLiteral("eines"), 1},  {QStringLiteral("zwei"), 2},
              {QStringLiteral("drei"), 3},   {QStringLiteral("vier"), 4},   {QStringLiteral("fünf"), 5},
              {QStringLiteral("sechs"), 6},  {QStringLiteral("sieben"), 7}, {QStringLiteral("acht"), 8},
              {QStringLiteral("neun"), 9},   {QStringLiteral("zehn"), 10},  {QStringLiteral("elf"), 11},
              {QStringLiteral("zwölf"), 12}, {QStringLiteral("funf"), 5},   {QStringLiteral("zwolf"), 12}};
    return table;
}

} // namespace

const QRegularExpression &durationPattern()
{
    // Longest words first so that ‹eines› is not read as ‹ein›; equal lengths keep table order.
    static const QRegularExpression re = [] {
        QList<std::pair<QString, int>> words = numberWords();
        std::stable_sort(words.begin(), words.end(),
                         [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        QStringList alternatives;
        for (const auto &w : words)
            alternatives << w.first;
        // durationOf reads the groups n and e by name, so they must keep these names. The closing
        // look-ahead demands the end of the word: ‹binnen 3 Tagen› matches, ‹binnen 3
        // Tagesfristen› does not. Four digits never match, since white space must follow at most
        // three.
        return deadline_regex::
            compile(QStringLiteral("(?<![\\p{L}\\p{N}_])(?:innerhalb|binnen)\\s+(?:von\\s+)?(?<n>\\d{1,3}|")
                        + alternatives.join(u'|')
                        + QStringLiteral(
                            ")\\s+(?<e>Tag(?:e|en)?|Woche(?:n)?|Monat(?:e|en|s)?)(?![\\p{L}\\p{N}_])"),
                    deadline_regex::Case::insensitive);
    }();
    return re;
}

QString durationUnitName(DurationUnit unit)
{
    switch (unit) {
    case DurationUnit::days:
        return QStringLiteral("days");
    case DurationUnit::weeks:
        return QStringLiteral("weeks");
    case DurationUnit::months:
        return QStringLiteral("months");
    }
    return QString();
}

QString DurationMatch::toString() const
{
    return QStringLiteral("DurationMatch(%1 %2, %3)").arg(amount).arg(durationUnitName(unit)).arg(start);
}

// Uses the same three fields as the defaulted operator==, so equal matches get equal hashes.
size_t qHash(const DurationMatch &match, size_t seed) noexcept
{
    return qHashMulti(seed, match.amount, int(match.unit), match.start);
}

DeadlineKind kindOf(QStringView sentence)
{
    for (const auto &[kind, re] : kindPatterns())
        if (deadline_regex::first(re, sentence).hasMatch())
            return kind;
    return DeadlineKind::other;
}

std::optional<DurationMatch> durationOf(const QRegularExpressionMatch &m)
{
    const QString n = m.capturedView(u"n").toString().toLower();
    // Stays 0 when the word is not in the table, which the range check below then turns into no
    // result.
    int amount = 0;
    if (!n.isEmpty() && n.at(0) >= u'0' && n.at(0) <= u'9') {
        amount = n.toInt();
    } else {
        for (const auto &w : numberWords())
            if (w.first == n) {
                amount = w.second;
                break;
            }
    }
    if (amount < 1 || amount > 999)
        return std::nullopt;
    const QString e = m.capturedView(u"e").toString().toLower();
    // The pattern lets only three word stems through, so whatever is neither ‹tag› nor ‹woche› is
    // a month.
    const DurationUnit unit = e.startsWith(u"tag")     ? DurationUnit::days
                              : e.startsWith(u"woche") ? DurationUnit::weeks
                                                       : DurationUnit::months;
    return DurationMatch{amount, unit, m.capturedStart()};
}

QList<DurationMatch> durationsIn(QStringView sentence)
{
    QList<DurationMatch> result;
    // Matches come in text order and do not overlap; those that durationOf rejects, such as
    // ‹binnen 0 Tagen›, are dropped.
    auto it = durationPattern().globalMatch(sentence);
    while (it.hasNext())
        if (const auto duration = durationOf(it.next()))
            result << *duration;
    return result;
}
