#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

// A document's recognised text prepared for the deadline finder: hyphenation joined, lines of
// a paragraph joined, real boundaries kept as line breaks, every character traced back to the
// raw text.
struct NormalizedPage
{
    QString text;

    // The raw index of the code unit that produced text[i]; strictly increasing in i.
    qsizetype offsetAt(qsizetype i) const;
    // The raw text that produced the normalised range [start, end), in its printed form.
    QString originalSlice(const QString &raw, qsizetype start, qsizetype end) const;

    // Stretches of text copied from consecutive raw positions: text[start + k] came from
    // raw[rawStart + k] up to the next stretch. One per line or so instead of one per character.
    struct Stretch
    {
        qsizetype start;
        qsizetype rawStart;
    };
    QList<Stretch> stretches;
};

// Pages of the raw text are separated by form feeds. With pageBreakIsBoundary every form feed
// ends a sentence and a hyphen before one is never joined.
NormalizedPage normalizePage(const QString &raw, bool pageBreakIsBoundary = false);

// A stretch [start, end) of a text.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

// The sentence spans of a normalised text in order. Spans may be empty or blank; a span ended
// by ".", "!" or "?" includes the mark; a line feed ends a span without being part of it.
QList<TextSpan> sentences(QStringView normalized);
QList<TextSpan> sentences(const NormalizedPage &page);

// Lower-case month names with their numbers, in the order the patterns list them.
const QList<std::pair<QString, int>> &monthNames();
// The month names joined by "|".
const QString &monthNameAlternatives();

// Abbreviations whose full stops never end a sentence.
const QStringList &sentenceAbbreviations();

// Rewrites a pattern source so each umlaut also matches its base letter (and ß also B and R,
// common misreadings). Never apply to a source with an umlaut inside a character class.
QString foldUmlauts(const QString &source);
