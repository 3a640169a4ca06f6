#pragma once

#include "models/deadline_kind.h"
#include "services/deadlines/deadline_kinds.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A date or period found in a document, before duplicates are removed and the list is cut.
struct DeadlineCandidate
{
    std::optional<QDate> date; // none for a period
    std::optional<DurationMatch> duration; // a period
    DeadlineKind kind = DeadlineKind::other;
    QString quote;
    QString evidence; // the quote with the mark that closes a sentence ending in the date
    std::optional<int> page; // from 1; none when the pages cannot be told apart
    qsizetype offset = 0; // reading position in the normalised text

    static bool compareReading(const DeadlineCandidate &a, const DeadlineCandidate &b)
    {
        return a.offset < b.offset;
    }
};

// One numbered suggestion shown to the user: either a date or an amount with a unit.
struct DeadlineSuggestion
{
    std::optional<QDate> date;
    std::optional<int> amount;
    std::optional<DurationUnit> unit;
    DeadlineKind kind = DeadlineKind::other;
    QString quote;
    std::optional<int> page;
    int number = 0;

    QString toString() const;
    friend bool operator==(const DeadlineSuggestion &, const DeadlineSuggestion &) = default;
};

// Every dated deadline, appointment and period of a document text (pages separated by form feeds)
// in text order. now is the current local date-time; only its calendar day counts.
QList<DeadlineCandidate> collectCandidates(const QString &text, int pageCount, const QDateTime &now,
                                           bool includeAppointments = true, bool pageBreakIsBoundary = false);

// The candidates in reading order, each (date, kind) or (amount, unit, kind) kept once.
QList<DeadlineCandidate> withoutDuplicates(QList<DeadlineCandidate> candidates);

// withoutDuplicates(collectCandidates(...)), without making the repeats it would drop.
QList<DeadlineCandidate> uniqueCandidates(const QString &text, int pageCount, const QDateTime &now,
                                          bool includeAppointments = true, bool pageBreakIsBoundary = false);

// At most five suggestions: dated ones by date, then periods; at most two appointments and three
// others.
QList<DeadlineSuggestion> suggestDeadlines(const QString &text, int pageCount, const QDateTime &now);

// What a saved deadline of the document tells about the suggestions it already covers.
struct SavedDeadlineRef
{
    QString id;
    QDate dueDate;
    DeadlineKind kind = DeadlineKind::other;
    QString quote;
    bool done = false;
    QDateTime createdAt;
};

// The suggestions still to show: without dismissed quotes and without those that saved
// deadlines already cover. Numbers are kept.
QList<DeadlineSuggestion> visibleSuggestions(const QList<DeadlineSuggestion> &suggestions,
                                             QList<SavedDeadlineRef> saved,
                                             const QStringList &dismissedQuotes);
