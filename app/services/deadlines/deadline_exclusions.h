#pragma once

#include "services/deadlines/deadline_text.h"
#include "services/deadlines/deadline_triggers.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The pattern hits of one sentence, each list computed on first use and then kept, so a sentence
// with many dates is scanned once per pattern.
class SentenceScan
{
public:
    explicit SentenceScan(QString sentence);
    // For a sentence of a normalised text (no lone surrogates) whose date pattern matches are known.
    SentenceScan(QString sentence, QList<TextSpan> dateBounds);

    // The sentence, lone surrogates replaced by U+FFFD (same length and offsets).
    const QString &text() const { return sentenceText; }
    // Whether this scan was made for the given text.
    bool isFor(const QString &sentence) const;

    // Every match of the date pattern, valid or not, in order.
    const QList<TextSpan> &dateBounds();
    // Every clause boundary (‹,› ‹;› ‹:› before a space, brackets, ‹und›, ‹oder›), in order.
    const QList<TextSpan> &clauseBounds();
    // The clause that holds [from, to).
    TextSpan clause(qsizetype from, qsizetype to);
    // The index of the first date pattern match that starts at or after index.
    qsizetype firstDateFrom(qsizetype index);

private:
    struct Hits
    {
        QList<qsizetype> starts;
        QList<qsizetype> ends;
        // Whether the first hit that starts at or after from ends at or before to.
        bool within(qsizetype from, qsizetype to) const;
    };
    enum HitKind { deadline, expiry, runs, off, cancel, falls, aus, hitKindCount };

    const Hits &hits(HitKind kind);
    bool postponedInSentence();
    std::optional<qsizetype> negationEnd();
    std::optional<qsizetype> excludedEnd();
    // Whether pattern occurs in the text before index.
    bool before(const QRegularExpression &pattern, std::optional<qsizetype> firstEnd, qsizetype index);
    // Whether a standalone ‹statt› starts at or after index.
    bool stattAfter(qsizetype index);

    friend struct SentenceRules;
    friend std::optional<Trigger> triggerBefore(const QString &, const DateMatch &, SentenceScan &);

    QString sentenceText;
    std::optional<QList<TextSpan>> dateSpans;
    std::optional<QList<TextSpan>> clauseSpans;
    std::optional<bool> isPostponed;
    std::optional<Hits> hitsByKind[hitKindCount];
    std::optional<QList<qsizetype>> stattStarts;
    std::optional<std::optional<qsizetype>> negatedUntil;
    std::optional<std::optional<qsizetype>> exclusionEnd;
    // Where the last lookups ended: the dates of a sentence are read in order, so the next
    // lookup starts there instead of halving the whole list again.
    qsizetype clauseFromHint = 0;
    qsizetype clauseToHint = 0;
    qsizetype dateHint = 0;
};

// Whether a date with a trigger must not be offered: validity dates, birth dates, law citations,
// negated or expired passages, cancelled appointments, ranges and dates long past. now gives
// today's calendar day.
bool excluded(const QString &sentence, const DateMatch &date, const Trigger &trigger,
              std::optional<QDate> letterDate, SentenceScan &scan, const QDateTime &now);

// Whether the sentence holds a negation (‹entfällt›, ‹nicht fällig›) anywhere.
bool hasNegation(SentenceScan &scan);

// The quote of one sentence of a document: its printed form, at most 200 runes.
class SentenceQuote
{
public:
    SentenceQuote(const QString &raw, const NormalizedPage &page, qsizetype start, qsizetype end);
    // The quote for a trigger or period that starts at the normalised index q.
    QString quoteFor(qsizetype q);

private:
    void prepare();
    const QString &raw;
    const NormalizedPage &page;
    qsizetype start;
    qsizetype end;
    bool prepared = false;
    // The printed sentence inside the raw text: a long sentence is not copied for each quote.
    QStringView whole;
    qsizetype wholeStart = 0;
    bool wholeFits = false;
};

// The quote with the mark that closes the sentence right after its date, when the quote ends
// with the date (the calendar sheet's evidence). [start, end) is the date in the normalised text.
QString withClosingMark(const QString &quote, const QString &raw, const NormalizedPage &page, qsizetype start,
                        qsizetype end);
