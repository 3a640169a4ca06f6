/*
 * Finds dates and periods in a document's text and turns them into a short numbered list.
 * suggestDeadlines gets its candidates from uniqueCandidates, then orders, caps and numbers them;
 * visibleSuggestions later takes out what the user dismissed or saved. The search itself is
 * collectInto, which normalises the text, matches it once and walks it sentence by sentence. Three
 * kinds of position meet there: raw ones for pages, normalised ones for matches and offsets, and
 * sentence-relative ones for the trigger and exclusion checks.
 */
#include "services/deadlines/deadline_suggestions.h"

#include "services/deadlines/deadline_exclusions.h"
#include "services/deadlines/deadline_regex.h"
#include "services/deadlines/deadline_text.h"
#include "services/deadlines/deadline_triggers.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

// Maps a raw index to its page, counted from 1.
class PageIndex
{
public:
    explicit PageIndex(const QString &raw)
    {
        // The form feeds are gathered from left to right, which gives the ascending order that the
        // binary search in pageOf needs.
        for (qsizetype i = raw.indexOf(u'\f'); i >= 0; i = raw.indexOf(u'\f', i + 1))
            breaks << i;
    }
    int pageOf(qsizetype m) const
    {
        // Counts the breaks before m. With breaks at 10 and 25, index 5 is on page 1, index 11 on
        // page 2 and index 26 on page 3; the form feed at 10 itself still belongs to page 1.
        return int(std::lower_bound(breaks.begin(), breaks.end(), m) - breaks.begin()) + 1;
    }

private:
    QList<qsizetype> breaks;
};

// A sentence that matches is passed over whole in collectInto, its dates as well as its periods.
const QRegularExpression &skipPattern()
{
    static const QRegularExpression re =
        deadline_regex::compile(QStringLiteral("Wiedereinsetzung|Wegfall\\s+des\\s+Hindernisses"),
                                deadline_regex::Case::insensitive);
    return re;
}

struct TextAll
{
    struct Date
    {
        TextSpan span;
        // Empty when the match has the form of a date but validDate gives none. The span is kept
        // all the same, because it still counts as a bound and can cross a sentence's edge.
        std::optional<QDate> date;
    };
    struct Period
    {
        TextSpan span;
        std::optional<DurationMatch> period;
    };
    QList<Date> dates;
    QList<Period> periods;
};

// text holds no lone surrogate (normalised).
TextAll scanAll(const QString &text)
{
    TextAll all;
    // The option skips Qt's check for valid UTF-16, so matching text with an unpaired surrogate
    // would be undefined. Callers must pass normalised text.
    auto dates = datePattern().globalMatch(text, 0, QRegularExpression::NormalMatch,
                                           QRegularExpression::DontCheckSubjectStringMatchOption);
    while (dates.hasNext()) {
        const QRegularExpressionMatch m = dates.next();
        all.dates << TextAll::Date{{m.capturedStart(), m.capturedEnd()}, validDate(m)};
    }
    auto periods = durationPattern().globalMatch(text, 0, QRegularExpression::NormalMatch,
                                                 QRegularExpression::DontCheckSubjectStringMatchOption);
    while (periods.hasNext()) {
        const QRegularExpressionMatch m = periods.next();
        all.periods << TextAll::Period{{m.capturedStart(), m.capturedEnd()}, durationOf(m)};
    }
    return all;
}

bool isBlank(QStringView text)
{
    // Also true for an empty span, as all_of holds when there is nothing to test.
    return std::all_of(text.begin(), text.end(), deadline_regex::isSpace);
}

} // namespace

QString DeadlineSuggestion::toString() const
{
    const QString when = date ? date->toString(Qt::ISODate)
                              : QStringLiteral("%1 %2")
                                    .arg(amount.value_or(0))
                                    .arg(durationUnitName(unit.value_or(DurationUnit::days)));
    const QString shownPage = page ? QString::number(*page) : QStringLiteral("-");
    // The call with several arguments fills %2 to %5 in one pass, so a percent sign with a digit
    // in an inserted string is not taken for a place marker.
    return QStringLiteral("DeadlineSuggestion(#%1 %2 %3 S.%4 \"%5\")")
        .arg(number)
        .arg(when, deadlineKindKey(kind), shownPage, quote);
}

namespace {

using CandidateIdentity = std::tuple<bool, qint64, int, int, int>;

// A candidate without a date must have a duration, which is read unchecked. The leading flag keeps
// dates and periods apart. Amount and unit are compared as written, so equal lengths in different
// units stay distinct, and one date under two kinds gives two identities.
CandidateIdentity identityOf(const DeadlineCandidate &c)
{
    return c.date ? std::make_tuple(true, c.date->toJulianDay(), 0, 0, int(c.kind))
                  : std::make_tuple(false, qint64(0), c.duration->amount, int(c.duration->unit), int(c.kind));
}

// Takes the candidates as they are found, in text order for each identity. Keeping only the
// first of each, a repeat is dropped before its quote is made: a long text that repeats a few
// dates then costs time in step with its length and holds only what it keeps.
class CandidateSink
{
public:
    explicit CandidateSink(bool firstOnly) : firstOnly(firstOnly) {}
    // Asking records the identity when firstOnly is set, so a second call for the same candidate
    // answers false. Call it once per candidate, after its date or duration and its kind are set.
    bool wants(const DeadlineCandidate &c) { return !firstOnly || seen.insert(identityOf(c)).second; }
    QList<DeadlineCandidate> taken;

private:
    bool firstOnly;
    std::set<CandidateIdentity> seen;
};

void collectInto(CandidateSink &sink, const QString &text, int pageCount, const QDateTime &now,
                 bool includeAppointments, bool pageBreakIsBoundary)
{
    QList<DeadlineCandidate> &candidates = sink.taken;
    const qsizetype firstBreak = text.indexOf(u'\f');
    // Two form feeds make three pages. When pageCount says otherwise, the breaks cannot be relied
    // on and each candidate goes without a page.
    const bool pagesKnown = pageCount == text.count(u'\f') + 1;
    // Only the text before the first form feed is searched for the letter's own date, which
    // excluded later compares against.
    const std::optional<QDate> letter = letterDate(firstBreak < 0 ? text : text.left(firstBreak));
    const NormalizedPage page = normalizePage(text, pageBreakIsBoundary);
    const PageIndex pages(text);
    const auto pageAt = [&](qsizetype normalizedIndex) -> std::optional<int> {
        if (!pagesKnown)
            return std::nullopt;
        return pages.pageOf(page.offsetAt(normalizedIndex));
    };

    // Dates and periods are matched once over the whole text. Inside a sentence that no match
    // crosses, these are exactly the matches the sentence on its own gives (the patterns look no
    // further than a sentence's edges, which are line feeds or whitespace after a mark); a
    // sentence that a match crosses is matched on its own.
    const TextAll all = scanAll(page.text);
    // Matches and sentences both come in ascending order, so di and pi only move forward and each
    // match is visited once, whatever the number of sentences.
    qsizetype di = 0;
    qsizetype pi = 0;
    qsizetype reach = 0; // the furthest end of any match seen so far

    for (const TextSpan &span : sentences(page)) {
        const qsizetype s = span.start;
        const qsizetype e = span.end;
        const QStringView view = QStringView(page.text).mid(s, e - s);
        // True when a match from an earlier sentence runs into this one. With sentences 30 to 45
        // and 45 to 80 and a match from 40 to 52, the first is crossed because 52 lies past its
        // end, the second because reach is 52.
        bool crossed = reach > s;
        // Sized once: a sentence of many thousand dates grows no list step by step.
        qsizetype dateCount = 0;
        while (di + dateCount < all.dates.size() && all.dates.at(di + dateCount).span.start < e)
            ++dateCount;
        QList<TextSpan> bounds;
        bounds.reserve(dateCount);
        QList<DateMatch> dates;
        dates.reserve(dateCount);
        for (; di < all.dates.size() && all.dates.at(di).span.start < e; ++di) {
            const auto &m = all.dates.at(di);
            reach = std::max(reach, m.span.end);
            crossed = crossed || m.span.end > e || m.span.start < s;
            // Bounds take in each date match, valid or not, while dates holds only those with a
            // real calendar day.
            bounds << TextSpan{m.span.start - s, m.span.end - s};
            if (m.date)
                dates << DateMatch{*m.date, m.span.start - s, m.span.end - s};
        }
        QList<DurationMatch> periods;
        for (; pi < all.periods.size() && all.periods.at(pi).span.start < e; ++pi) {
            const auto &m = all.periods.at(pi);
            reach = std::max(reach, m.span.end);
            crossed = crossed || m.span.end > e || m.span.start < s;
            if (m.period)
                periods << DurationMatch{m.period->amount, m.period->unit, m.span.start - s};
        }
        // Bounds from the whole text fit only an uncrossed sentence. Otherwise they are dropped
        // together with the matches, and the scan is built from the sentence alone.
        std::optional<QList<TextSpan>> knownBounds = bounds;
        if (crossed) {
            dates = datesIn(view);
            periods = durationsIn(view);
            knownBounds.reset();
        }
        // Most of the work below is spared for sentences without a date or period, so this cheap
        // test stands before the pattern search.
        if (dates.isEmpty() && periods.isEmpty())
            continue;
        if (isBlank(view)
            || deadline_regex::first(skipPattern(), view, 0, deadline_regex::Subject::valid).hasMatch())
            continue;
        // The sentence without a copy: page.text outlives it and stays as it is.
        const QString sentence = QString::fromRawData(view.data(), view.size());
        std::optional<DeadlineKind> kind;
        // Works out the sentence's kind on first need and keeps it, so many dates in one sentence
        // cost one kindOf call and a sentence with only appointments costs none.
        const auto sentenceKind = [&] {
            if (!kind)
                kind = kindOf(sentence);
            return *kind;
        };
        SentenceQuote quote(text, page, s, span.end);
        SentenceScan scan = knownBounds ? SentenceScan(sentence, *knownBounds) : SentenceScan(sentence);

        for (const DateMatch &d : dates) {
            // A date counts only with a trigger in its sentence and when no exclusion applies;
            // periods further down need no trigger.
            const std::optional<Trigger> trigger = triggerBefore(sentence, d, scan);
            if (!trigger || excluded(sentence, d, *trigger, letter, scan, now))
                continue;
            const bool appointment = trigger->type == TriggerType::appointment;
            if (appointment && !includeAppointments)
                continue;
            DeadlineCandidate c;
            c.date = d.date;
            c.kind = appointment ? DeadlineKind::appointment : sentenceKind();
            // Stands after the kind, which is part of the identity, and before the quote, so that
            // a repeat costs no quote.
            if (!sink.wants(c))
                continue;
            // The quote starts from the trigger, but page and offset are those of the date. When a
            // sentence runs over a page break, the page is therefore the one that shows the date.
            c.quote = quote.quoteFor(s + trigger->start);
            c.evidence = withClosingMark(c.quote, text, page, s + d.start, s + d.end);
            c.page = pageAt(s + d.start);
            c.offset = s + d.start;
            candidates << std::move(c);
        }

        // A negation discards only the periods; the sentence's dates have been taken by now.
        if (periods.isEmpty() || hasNegation(scan))
            continue;
        for (const DurationMatch &p : periods) {
            DeadlineCandidate c;
            c.duration = p;
            c.kind = sentenceKind();
            if (!sink.wants(c))
                continue;
            c.quote = quote.quoteFor(s + p.start);
            c.evidence = c.quote;
            c.page = pageAt(s + p.start);
            c.offset = s + p.start;
            candidates << std::move(c);
        }
    }
}

} // namespace

QList<DeadlineCandidate> collectCandidates(const QString &text, int pageCount, const QDateTime &now,
                                           bool includeAppointments, bool pageBreakIsBoundary)
{
    CandidateSink sink(false);
    collectInto(sink, text, pageCount, now, includeAppointments, pageBreakIsBoundary);
    return std::move(sink.taken);
}

QList<DeadlineCandidate> withoutDuplicates(QList<DeadlineCandidate> candidates)
{
    // Needed even after a sink that kept only firsts: collectInto takes a sentence's dates before
    // its periods, so a period at offset 12 arrives after a date at 40. The stable sort leaves
    // candidates with equal offsets in the order they were found.
    std::stable_sort(candidates.begin(), candidates.end(), DeadlineCandidate::compareReading);
    QList<DeadlineCandidate> unique;
    std::set<CandidateIdentity> seen;
    for (const DeadlineCandidate &c : candidates)
        if (seen.insert(identityOf(c)).second)
            unique << c;
    return unique;
}

QList<DeadlineCandidate> uniqueCandidates(const QString &text, int pageCount, const QDateTime &now,
                                          bool includeAppointments, bool pageBreakIsBoundary)
{
    // Each identity's candidates arrive in text order, so the first one taken is the one the
    // reading order keeps.
    CandidateSink sink(true);
    collectInto(sink, text, pageCount, now, includeAppointments, pageBreakIsBoundary);
    return withoutDuplicates(std::move(sink.taken));
}

QList<DeadlineSuggestion> suggestDeadlines(const QString &text, int pageCount, const QDateTime &now)
{
    const QList<DeadlineCandidate> unique = uniqueCandidates(text, pageCount, now);
    QList<DeadlineCandidate> ordered;
    for (const DeadlineCandidate &c : unique)
        if (c.date)
            ordered << c;
    // Dates go by calendar day, and by text position within a day. Periods follow unsorted because
    // unique already has them in reading order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const DeadlineCandidate &a, const DeadlineCandidate &b) {
                         return *a.date != *b.date ? *a.date < *b.date : a.offset < b.offset;
                     });
    for (const DeadlineCandidate &c : unique)
        if (!c.date)
            ordered << c;

    QList<DeadlineSuggestion> suggestions;
    int appointments = 0;
    int others = 0;
    // The caps work on the sorted list, so the earliest dates win. Three dated deadlines that are
    // not appointments use up the places of the others, and a later period of such a kind is left
    // out.
    for (const DeadlineCandidate &c : ordered) {
        if (c.kind == DeadlineKind::appointment) {
            if (appointments >= 2)
                continue;
            ++appointments;
        } else {
            if (others >= 3)
                continue;
            ++others;
        }
        DeadlineSuggestion s;
        s.date = c.date;
        if (c.duration) {
            s.amount = c.duration->amount;
            s.unit = c.duration->unit;
        }
        s.kind = c.kind;
        s.quote = c.quote;
        s.page = c.page;
        // Taken from the size before appending, so skipped candidates leave no gap in the numbers.
        s.number = int(suggestions.size()) + 1;
        suggestions << s;
    }
    return suggestions;
}

QList<DeadlineSuggestion> visibleSuggestions(const QList<DeadlineSuggestion> &suggestions,
                                             QList<SavedDeadlineRef> saved,
                                             const QStringList &dismissedQuotes)
{
    QList<DeadlineSuggestion> rest;
    for (const DeadlineSuggestion &s : suggestions)
        if (!dismissedQuotes.contains(s.quote))
            rest << s;
    std::stable_sort(rest.begin(), rest.end(), [](const DeadlineSuggestion &a, const DeadlineSuggestion &b) {
        return a.number < b.number;
    });
    // Each saved deadline takes away at most one suggestion, so their order can decide which
    // remain. The id settles equal creation times and keeps the result repeatable.
    std::stable_sort(saved.begin(), saved.end(), [](const SavedDeadlineRef &a, const SavedDeadlineRef &b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    });

    for (const SavedDeadlineRef &deadline : saved) {
        qsizetype chosen = -1;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            const DeadlineSuggestion &s = rest.at(i);
            // A deadline that is done covers a suggestion only when the kind agrees as well; an
            // open one also covers another kind on the same day.
            if (!s.date || *s.date != deadline.dueDate || (deadline.done && s.kind != deadline.kind))
                continue;
            if (s.kind == deadline.kind) {
                chosen = i;
                break;
            }
            // Remembers the first suggestion of another kind and searches on. If #1 is an
            // appointment and #2 of kind other on the same day, a saved deadline of kind other
            // removes #2, not #1.
            if (chosen < 0)
                chosen = i;
        }
        // Reached when no date fitted, which is how a period, having no date, can still be
        // covered. An empty quote is left out because it would match any suggestion whose quote is
        // empty too.
        if (chosen < 0 && !deadline.quote.isEmpty()) {
            for (qsizetype i = 0; i < rest.size() && chosen < 0; ++i)
                if (rest.at(i).quote == deadline.quote)
                    chosen = i;
        }
        // Removed at once, so a second saved deadline on the same day covers another suggestion
        // instead of the same one again.
        if (chosen >= 0)
            rest.removeAt(chosen);
    }
    return rest;
}
