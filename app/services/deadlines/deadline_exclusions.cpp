/*
 * Decides whether a date found beside a trigger in a German sentence has to be left out as a
 * deadline, and cuts the quote that goes with a sentence. A SentenceScan holds one sentence and
 * fills its lists of matches on first use, so judging many dates of the same sentence costs
 * lookups instead of new searches. excluded() takes the caller's scan, or a fresh one if that
 * belongs to another sentence, and SentenceRules asks it for clauses, hits and neighbouring dates.
 * SentenceQuote works apart from this: it maps offsets of the normalized page back to the raw text
 * and keeps quotes within 200 code points.
 */
#include "services/deadlines/deadline_exclusions.h"

#include "services/deadlines/deadline_regex.h"

#include <algorithm>
#include <array>

using deadline_regex::Case;

namespace {

// Every subject below is a scan's text or a window copied out of it, both without lone surrogates.
constexpr auto kValid = deadline_regex::Subject::valid;

// Word edges over letters and numbers of any script plus the underscore, the same set isWordChar()
// tests by hand. A digit counts as part of a word, so a word glued to a date has no edge before
// the date; before() and runsBefore() handle that case.
const QString kNotWordBefore = QStringLiteral("(?<![\\p{L}\\p{N}_])");
const QString kNotWordAfter = QStringLiteral("(?![\\p{L}\\p{N}_])");

QRegularExpression caseless(const QString &source)
{
    return deadline_regex::compile(source, Case::insensitive);
}

QRegularExpression folded(const QString &source)
{
    return deadline_regex::compile(foldUmlauts(source), Case::insensitive);
}

bool isWordChar(QChar c)
{
    return c.isLetter() || c.isNumber() || c == u'_';
}

// True for empty text as well.
bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), deadline_regex::isSpace);
}

// SentenceScan::before() steps back only two words from a date, so an alternative of three words
// or more would be missed there when it is glued to the date.
const QRegularExpression &negation()
{
    static const QRegularExpression re =
        folded(kNotWordBefore
               + QStringLiteral(
                   "(?:nicht\\s+(?:fällig|zahlbar)|keine\\s+(?:Frist|Zahlung)|entfällt|entfallen|aufgehoben)")
               + kNotWordAfter);
    return re;
}

const QRegularExpression &excludedBefore()
{
    // The word edges belong to ‹geb.› and ‹geboren› only. The last two alternatives also match
    // inside a longer word, so ‹Neufassung vom› excludes a date just as ‹Fassung vom› does.
    static const QRegularExpression re =
        caseless(kNotWordBefore + QStringLiteral("geb\\.|") + kNotWordBefore + QStringLiteral("geboren")
                 + kNotWordAfter + QStringLiteral("|Fassung\\s+vom|BGBl\\.?"));
    return re;
}

const QRegularExpression &clauseBoundary()
{
    // Comma, semicolon and colon divide only before whitespace or at the end, which keeps ‹1,5›
    // and ‹10:30› in one piece. Parentheses divide anywhere, ‹und› and ‹oder› only as whole words.
    static const QRegularExpression re = caseless(QStringLiteral("[,;:](?=\\s|$)|[()]|") + kNotWordBefore
                                                  + QStringLiteral("(?:und|oder)") + kNotWordAfter);
    return re;
}

const QRegularExpression &word()
{
    static const QRegularExpression re =
        deadline_regex::compile(QStringLiteral("[\\p{L}\\p{N}_]+"), Case::sensitive);
    return re;
}

const QRegularExpression &rangeBetween()
{
    // Anchored at both ends, because isRange() passes exactly the text between two dates: any
    // other word there means they are no range.
    static const QRegularExpression re = caseless(QStringLiteral("^\\s*(?:bis(?:\\s+zum)?|\u2013|-)\\s*$"));
    return re;
}

const QRegularExpression &rangeShortBefore()
{
    // For a first date without a year, as in ‹1.3. bis 15.3.2025›. The dot after the month is
    // required, and the match must reach the end of the window, where the second date starts.
    static const QRegularExpression re =
        caseless(QStringLiteral("\\d{1,2}\\.\\d{1,2}\\.\\s*(?:bis(?:\\s+zum)?|\u2013|-)\\s*$"));
    return re;
}

const QRegularExpression &validAfter()
{
    static const QRegularExpression re = caseless(QStringLiteral("\\s+geltende[nmrs]?") + kNotWordAfter);
    return re;
}

const QRegularExpression &runs()
{
    // Unlike the hit pattern for the same word, this has no closing word edge, so it also matches
    // ‹läuft› directly followed by the digits of a date.
    static const QRegularExpression re = folded(kNotWordBefore + QStringLiteral("läuft"));
    return re;
}

const QRegularExpression &postponed()
{
    static const QRegularExpression re =
        caseless(kNotWordBefore + QStringLiteral("verschoben") + kNotWordAfter);
    return re;
}

const QRegularExpression &onBefore()
{
    static const QRegularExpression re = caseless(kNotWordBefore + QStringLiteral("auf\\s+") + triggerTail());
    return re;
}

// The leading word edge is left out on purpose: stattAfter() tests it itself, since a match right
// at its index counts even after a letter or digit.
const QRegularExpression &stattWord()
{
    static const QRegularExpression re = caseless(QStringLiteral("statt") + kNotWordAfter);
    return re;
}

const QRegularExpression &hitPattern(int kind)
{
    // The index is the HitKind, so a new kind needs its pattern at the same position; kind is not
    // range-checked. ‹frist› is found inside compounds such as ‹Widerspruchsfrist›, while the
    // lookbehind leaves ‹befristet› to the expiry pattern. ‹läuft› with ‹ab› and ‹fällt› with
    // ‹aus› are separate kinds because German splits these verbs and puts other words between the
    // parts.
    static const std::array<QRegularExpression, 7> patterns{
        caseless(QStringLiteral("(?<!be)frist")),
        folded(kNotWordBefore + QStringLiteral("(?:gilt") + kNotWordAfter + QStringLiteral("|gelten")
               + kNotWordAfter + QStringLiteral("|gültig") + kNotWordAfter
               + QStringLiteral("|Gültigkeit|befristet|abläuft|ablaufen|Ablaufdatum)")),
        folded(kNotWordBefore + QStringLiteral("läuft") + kNotWordAfter),
        caseless(kNotWordBefore + QStringLiteral("ab") + kNotWordAfter),
        folded(kNotWordBefore
               + QStringLiteral("(?:abgesagt|entfällt|entfallen|nicht\\s+statt|geöffnet|geschlossen"
                                "|Öffnungszeit[\\p{L}\\p{N}_]*|erreichbar)")
               + kNotWordAfter),
        folded(kNotWordBefore + QStringLiteral("(?:fällt|fallen)") + kNotWordAfter),
        caseless(kNotWordBefore + QStringLiteral("aus") + kNotWordAfter),
    };
    return patterns[kind];
}

// Words that make the date after them a validity or estimate (‹gültig bis›, ‹voraussichtlich am›).
struct BlockingWord
{
    // In UTF-16 units. blockedBefore() tries the pattern at exactly this distance before the
    // trigger, so a match has to be as long as the listed word.
    qsizetype length;
    QChar first; // lower case; its only case variant is the ASCII capital
    QRegularExpression pattern;
};

const std::array<BlockingWord, 4> &blockingWords()
{
    static const std::array<BlockingWord, 4> words = [] {
        const std::array<QString, 4> list{QStringLiteral("gültig"), QStringLiteral("befristet"),
                                          QStringLiteral("Zinsen"), QStringLiteral("voraussichtlich")};
        std::array<BlockingWord, 4> out;
        for (size_t k = 0; k < list.size(); ++k)
            out[k] = {list[k].size(), list[k].at(0).toLower(), folded(kNotWordBefore + list[k])};
        return out;
    }();
    return words;
}

const QStringList &introducerWords()
{
    // clause() compares lower-cased words with this list as they are, without folding. A new entry
    // must be in lower case, and one with an umlaut needs its plain spelling as well.
    static const QStringList words{QStringLiteral("längstens"),  QStringLiteral("langstens"),
                                   QStringLiteral("höchstens"),  QStringLiteral("hochstens"),
                                   QStringLiteral("maximal"),    QStringLiteral("spätestens"),
                                   QStringLiteral("spatestens"), QStringLiteral("nur"),
                                   QStringLiteral("noch"),       QStringLiteral("nämlich"),
                                   QStringLiteral("namlich"),    QStringLiteral("zwar"),
                                   QStringLiteral("also"),       QStringLiteral("und"),
                                   QStringLiteral("oder")};
    return words;
}

// The subject check is switched off for speed, so text must hold no lone surrogates; matching
// invalid UTF-16 this way is undefined. The spans come out in ascending order and do not overlap,
// which the binary searches over them rely on.
QList<TextSpan> spansOf(const QRegularExpression &re, QStringView text)
{
    QList<TextSpan> spans;
    auto it = re.globalMatch(text, 0, QRegularExpression::NormalMatch,
                             QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        spans << TextSpan{m.capturedStart(), m.capturedEnd()};
    }
    return spans;
}

std::optional<qsizetype> firstEnd(const QRegularExpression &re, QStringView text)
{
    const QRegularExpressionMatch m = deadline_regex::first(re, text, 0, kValid);
    if (!m.hasMatch())
        return std::nullopt;
    return m.capturedEnd();
}

// The first index of list at which below() turns false (below() holds for a leading run of the
// list), searched outwards from hint, which then holds the answer. Lookups that move forward
// in small steps cost a few comparisons each instead of a search over the whole list.
template<typename T, typename Below>
qsizetype partitionFrom(const QList<T> &list, qsizetype &hint, Below below)
{
    const qsizetype n = list.size();
    // A hint equal to n is valid and means that below() held for the whole list; it takes the
    // second branch, which does not read the element at h.
    const qsizetype h = std::clamp<qsizetype>(hint, 0, n);
    qsizetype lo = 0;
    qsizetype hi = n;
    if (h < n && below(list.at(h))) {
        // From here on, below() holds for everything before lo and fails from hi on. With ten
        // elements, hint 2 and answer 6, the probes at 3 and 5 hold and raise lo to 4 and then 6,
        // the probe at 9 fails and sets hi to 9, and the final search covers only 6 to 8.
        lo = h + 1; // the answer lies after h
        for (qsizetype step = 1;; step *= 2) {
            const qsizetype p = lo + step - 1;
            if (p >= n)
                break;
            if (!below(list.at(p))) {
                hi = p;
                break;
            }
            lo = p + 1;
        }
    } else {
        // The mirror image, with steps to the left. With hint 9 and answer 6, the probes at 8 and
        // 6 fail and lower hi, the probe at 2 holds and sets lo to 3, and 3 to 5 remain to be
        // searched.
        hi = h; // the answer lies at or before h
        for (qsizetype step = 1;; step *= 2) {
            const qsizetype p = hi - step;
            if (p < 0)
                break;
            if (below(list.at(p))) {
                lo = p + 1;
                break;
            }
            hi = p;
        }
    }
    hint = std::partition_point(list.begin() + lo, list.begin() + hi, below) - list.begin();
    return hint;
}

// Only a word directly before the trigger blocks, with nothing but whitespace between them. In
// ‹gültig bis› the trigger starts at 7, p moves back to 6, and the six-letter word is tried at 0.
bool blockedBefore(const QString &text, qsizetype triggerStart)
{
    qsizetype p = triggerStart;
    while (p > 0 && deadline_regex::isSpace(text.at(p - 1)))
        --p;
    // The view ends at the blocking word but starts at the beginning of the text, so the
    // lookbehind of the pattern still sees the character before the word and ‹unbefristet› does
    // not pass for ‹befristet›.
    const QStringView before = QStringView(text).left(p);
    for (const BlockingWord &word : blockingWords()) {
        const qsizetype n = word.length;
        // One character comparison rules out a word before any regex has to run.
        if (p < n || text.at(p - n).toLower() != word.first)
            continue;
        const QRegularExpressionMatch m = deadline_regex::at(word.pattern, before, p - n, kValid);
        if (m.hasMatch() && m.capturedEnd() == p)
            return true;
    }
    return false;
}

} // namespace

// The exclusion rules that read the scan's cached hits.
struct SentenceRules
{
    // Whether ‹läuft› stands between cs and ds. The cached hits need a word edge after the word
    // and so miss ‹läuft12.03.›; the rest of the method looks for that form in the five units
    // right before the date.
    static bool runsBefore(SentenceScan &scan, qsizetype cs, qsizetype ds)
    {
        if (scan.hits(SentenceScan::runs).within(cs, ds))
            return true;
        // Fewer than five units between the clause start and the date cannot hold the word, and
        // this also keeps the index below from going negative.
        if (ds - 5 < cs)
            return false;
        const QChar first = scan.text().at(ds - 5);
        return (first == u'l' || first == u'L')
               && deadline_regex::at(runs(), scan.text(), ds - 5, kValid).hasMatch();
    }

    // The order of the tests matters. A ‹Frist› in the clause wins over the expiry words, so ‹Die
    // Frist läuft am 12.03. ab› stays a deadline, whereas ‹Der Vertrag läuft am 12.03. ab› is
    // dropped by the last test: ‹läuft› before the date and ‹ab› after it in the same clause.
    static bool expired(SentenceScan &scan, const Trigger &trigger, const DateMatch &d)
    {
        const TextSpan c = scan.clause(trigger.start, d.end);
        if (scan.hits(SentenceScan::deadline).within(c.start, c.end))
            return false;
        if (scan.hits(SentenceScan::expiry).within(c.start, c.end))
            return true;
        if (d.end < scan.text().size() && deadline_regex::isSpace(scan.text().at(d.end))
            && deadline_regex::at(validAfter(), scan.text(), d.end, kValid).hasMatch())
            return true;
        if (runsBefore(scan, c.start, d.start))
            return scan.hits(SentenceScan::off).within(d.end, c.end);
        return false;
    }

    static bool cancelled(SentenceScan &scan, const Trigger &trigger, const DateMatch &d)
    {
        qsizetype spanEnd = d.end;
        // A time right after the date is counted with it, so a clause boundary inside that stretch
        // does not cut off the words behind it.
        if (const auto m = deadline_regex::at(clockAfterPattern(), scan.text(), d.end, kValid); m.hasMatch())
            spanEnd = m.capturedEnd();
        const TextSpan c = scan.clause(trigger.start, spanEnd);
        if (scan.hits(SentenceScan::cancel).within(c.start, c.end))
            return true;
        if (scan.hits(SentenceScan::falls).within(c.start, c.end)
            && scan.hits(SentenceScan::aus).within(c.start, c.end))
            return true;
        if (scan.postponedInSentence()) {
            // Once ‹verschoben› occurs anywhere in the sentence, a date stays only if onBefore()
            // matches in the 40 units before it. A date without that ‹auf› is taken for the old
            // one and dropped.
            const qsizetype from = std::max<qsizetype>(0, d.start - 40);
            const QString window = deadline_regex::cutFromClean(scan.text(), from, d.start);
            return !deadline_regex::first(onBefore(), window, 0, kValid).hasMatch();
        }
        return false;
    }

    // Looks only at the text before the date, so it catches the later date of a range, not the
    // first. The first test needs a full date before it; the second handles a short one such as
    // ‹1.3.›.
    static bool isRange(SentenceScan &scan, const DateMatch &d)
    {
        const QString &text = scan.text();
        const QList<TextSpan> &bounds = scan.dateBounds();
        const auto it = bounds.begin() + scan.firstDateFrom(d.start);
        if (it != bounds.begin()) {
            // A date that overlaps this one is passed over; the length handed to mid() would be
            // negative for it.
            const TextSpan previous = *(it - 1);
            if (previous.end <= d.start
                && deadline_regex::first(rangeBetween(),
                                         QStringView(text).mid(previous.end, d.start - previous.end), 0,
                                         kValid)
                       .hasMatch())
                return true;
        }
        // Finds where the window for rangeShortBefore() has to start, however much whitespace
        // there is. Two steps of up to three units cover ‹bis› and ‹zum›, and six more units cover
        // ‹31.12.›. In ‹vom 1.3. bis zum 15.3.2025› p goes from 17 to 8, so the window starts at 2
        // and contains ‹1.3. bis zum ›.
        qsizetype p = d.start;
        const auto skipSpace = [&] {
            while (p > 0 && deadline_regex::isSpace(text.at(p - 1)))
                --p;
        };
        const auto skipWord = [&] {
            for (int k = 0; k < 3 && p > 0 && !deadline_regex::isSpace(text.at(p - 1)); ++k)
                --p;
        };
        skipSpace();
        skipWord();
        skipSpace();
        skipWord();
        skipSpace();
        const qsizetype from = std::max<qsizetype>(0, p - 6);
        const QString window = deadline_regex::cutFromClean(text, from, d.start);
        return deadline_regex::first(rangeShortBefore(), window, 0, kValid).hasMatch();
    }

    // True means the date must not be offered. Each rule is enough on its own; expired() applies
    // to triggers other than appointments, cancelled() to appointments only.
    static bool excluded(const DateMatch &d, const Trigger &trigger, std::optional<QDate> letter,
                         SentenceScan &scan, const QDateTime &now)
    {
        const QString &text = scan.text();
        if (blockedBefore(text, trigger.start))
            return true;
        if (scan.before(negation(), scan.negationEnd(), d.start))
            return true;
        if (scan.before(excludedBefore(), scan.excludedEnd(), d.start))
            return true;
        const bool appointment = trigger.type == TriggerType::appointment;
        if (!appointment && expired(scan, trigger, d))
            return true;
        if (appointment && cancelled(scan, trigger, d))
            return true;
        if (isRange(scan, d))
            return true;
        const QDate today = now.date();
        // The limit day itself still passes: on 31 March 2025 a date of 30 January stays and 29
        // January is dropped. The two tests below likewise keep a date equal to the letter's day,
        // and an appointment today.
        if (d.date < today.addDays(-60))
            return true;
        if (letter && d.date < *letter)
            return true;
        return appointment && d.date < today;
    }

    // Covers a negation anywhere in the sentence, also after a date, while excluded() counts only
    // one that ends before the date.
    static bool negated(SentenceScan &scan) { return scan.negationEnd().has_value(); }
};

SentenceScan::SentenceScan(QString sentence) : sentenceText(deadline_regex::withoutLoneSurrogates(sentence))
{
}

// Takes the text unchanged, so the caller must already have removed lone surrogates, and the spans
// must be in ascending order with offsets into this very text.
SentenceScan::SentenceScan(QString sentence, QList<TextSpan> dateBounds)
    : sentenceText(std::move(sentence)), dateSpans(std::move(dateBounds))
{
}

bool SentenceScan::isFor(const QString &sentence) const
{
    // Same buffer and same length mean the same text, which spares cleaning and comparing it for
    // each date.
    if (sentence.constData() == sentenceText.constData() && sentence.size() == sentenceText.size())
        return true;
    return deadline_regex::withoutLoneSurrogates(sentence) == sentenceText;
}

const QList<TextSpan> &SentenceScan::dateBounds()
{
    if (!dateSpans)
        dateSpans = spansOf(datePattern(), sentenceText);
    return *dateSpans;
}

const QList<TextSpan> &SentenceScan::clauseBounds()
{
    if (!clauseSpans)
        clauseSpans = spansOf(clauseBoundary(), sentenceText);
    return *clauseSpans;
}

const SentenceScan::Hits &SentenceScan::hits(HitKind kind)
{
    static_assert(deadline == 0 && expiry == 1 && runs == 2 && off == 3 && cancel == 4 && falls == 5
                      && aus == 6 && hitKindCount == 7,
                  "hitPattern() lists its seven patterns in the order of HitKind");
    auto &slot = hitsByKind[kind];
    if (!slot) {
        Hits h;
        for (const TextSpan &s : spansOf(hitPattern(kind), sentenceText)) {
            h.starts << s.start;
            h.ends << s.end;
        }
        slot = std::move(h);
    }
    return *slot;
}

// Looking at the first hit that starts at or after from is enough: hits do not overlap, so a later
// one ends later still. With hits 5–10 and 20–25, within(6, 24) finds the second, which ends too
// late, and returns false.
bool SentenceScan::Hits::within(qsizetype from, qsizetype to) const
{
    const auto it = std::lower_bound(starts.begin(), starts.end(), from);
    return it != starts.end() && ends.at(it - starts.begin()) <= to;
}

bool SentenceScan::postponedInSentence()
{
    if (!isPostponed)
        isPostponed = deadline_regex::first(postponed(), sentenceText, 0, kValid).hasMatch();
    return *isPostponed;
}

std::optional<qsizetype> SentenceScan::negationEnd()
{
    if (!negatedUntil)
        negatedUntil = firstEnd(negation(), sentenceText);
    return *negatedUntil;
}

std::optional<qsizetype> SentenceScan::excludedEnd()
{
    if (!exclusionEnd)
        exclusionEnd = firstEnd(excludedBefore(), sentenceText);
    return *exclusionEnd;
}

bool SentenceScan::before(const QRegularExpression &pattern, std::optional<qsizetype> end, qsizetype index)
{
    // end belongs to the first match in the sentence. If that one ends after index, no later match
    // can end before it.
    if (end && *end <= index)
        return true;
    if (index == 0 || !isWordChar(sentenceText.at(index - 1)))
        return false;
    // A word glued to the date (‹entfällt12.03.›) only ends a word when the text is cut there, so
    // the cut adds only matches that end at it. The patterns are at most two words, so the search
    // starts two words back: searching from the sentence's start made many glued dates quadratic.
    qsizetype from = index;
    // For ‹nicht fällig12.03.› index is 12, and from moves to 6, to 5 and then to 0, the start of
    // ‹nicht›.
    while (from > 0 && isWordChar(sentenceText.at(from - 1)))
        --from;
    while (from > 0 && deadline_regex::isSpace(sentenceText.at(from - 1)))
        --from;
    while (from > 0 && isWordChar(sentenceText.at(from - 1)))
        --from;
    // The cut view makes the closing word edge hold at index, and starting at an offset instead of
    // cutting the front lets the lookbehind see what precedes from.
    return deadline_regex::first(pattern, QStringView(sentenceText).left(index), from, kValid).hasMatch();
}

qsizetype SentenceScan::firstDateFrom(qsizetype index)
{
    return partitionFrom(dateBounds(), dateHint, [index](const TextSpan &s) { return s.start < index; });
}

bool SentenceScan::stattAfter(qsizetype index)
{
    if (!stattStarts) {
        QList<qsizetype> starts;
        for (const TextSpan &s : spansOf(stattWord(), sentenceText))
            starts << s.start;
        stattStarts = std::move(starts);
    }
    const QList<qsizetype> &starts = *stattStarts;
    for (auto it = std::lower_bound(starts.begin(), starts.end(), index); it != starts.end(); ++it)
        if (*it == index || !isWordChar(sentenceText.at(*it - 1)))
            return true;
    return false;
}

// Gives the stretch between the last boundary that ends at or before from and the first that
// starts at or after to; boundaries inside from–to do not divide it. The two searches keep
// separate hints because their answers move independently.
TextSpan SentenceScan::clause(qsizetype from, qsizetype to)
{
    const QList<TextSpan> &b = clauseBounds();
    const qsizetype i = partitionFrom(b, clauseFromHint, [from](const TextSpan &s) { return s.end <= from; });
    qsizetype start = i > 0 ? b.at(i - 1).end : 0;
    const qsizetype endIndex =
        partitionFrom(b, clauseToHint, [to](const TextSpan &s) { return s.start < to; });
    const qsizetype end = endIndex == b.size() ? sentenceText.size() : b.at(endIndex).start;
    // No boundary lies before from, so there is no earlier clause to join.
    if (i == 0)
        return {start, end};

    // ‹gültig, längstens bis zum …›: a clause made only of an introducer and the date belongs to
    // the clause before it.
    bool onlyIntroducers = true;
    // If the span starts right at the boundary there are no words to test, and the clause counts
    // as made of introducers only.
    if (from > start) {
        auto it = word().globalMatch(QStringView(sentenceText).left(from), start,
                                     QRegularExpression::NormalMatch,
                                     QRegularExpression::DontCheckSubjectStringMatchOption);
        while (onlyIntroducers && it.hasNext())
            onlyIntroducers = introducerWords().contains(it.next().captured().toLower());
    }
    if (!onlyIntroducers)
        return {start, end};
    // Text after the span, other than closing marks and whitespace, gives the clause content of
    // its own, and it then stands alone.
    for (qsizetype k = std::min(to, end); k < end; ++k) {
        const QChar c = sentenceText.at(k);
        if (c != u'.' && c != u'!' && c != u'?' && !deadline_regex::isSpace(c))
            return {start, end};
    }
    // Goes back to the nearest segment that is not blank, since neighbouring boundaries such as
    // ‹),› leave empty ones between them. In ‹Der Ausweis ist gültig, längstens bis zum
    // 31.12.2025.› start moves from 23 to 0, so expired() sees ‹gültig›. Only start changes; if
    // the earlier segments are all blank, it stays.
    for (qsizetype k = i - 1; k >= 0; --k) {
        const qsizetype segmentStart = k > 0 ? b.at(k - 1).end : 0;
        const qsizetype segmentEnd = b.at(k).start;
        if (segmentEnd > segmentStart
            && !isBlank(QStringView(sentenceText).mid(segmentStart, segmentEnd - segmentStart))) {
            start = segmentStart;
            break;
        }
    }
    return {start, end};
}

bool excluded(const QString &sentence, const DateMatch &date, const Trigger &trigger,
              std::optional<QDate> letterDate, SentenceScan &scan, const QDateTime &now)
{
    // The cached offsets of another sentence would give wrong answers here. The fresh scan is
    // correct but is thrown away afterwards, so its caches help no later call.
    if (!scan.isFor(sentence)) {
        SentenceScan fresh(sentence);
        return SentenceRules::excluded(date, trigger, letterDate, fresh, now);
    }
    return SentenceRules::excluded(date, trigger, letterDate, scan, now);
}

bool hasNegation(SentenceScan &scan)
{
    return SentenceRules::negated(scan);
}

namespace {

// The limit is 200 code points. Up to 200 units fit in any case, and more than 400 cannot, since a
// code point takes at most two; only in between is counting needed. 250 units with 60 surrogate
// pairs are 190 code points and fit.
bool fits(QStringView text, qsizetype from)
{
    const qsizetype units = text.size() - from;
    if (units <= 200)
        return true;
    if (units > 400)
        return false;
    qsizetype runes = 0;
    for (qsizetype k = from; k < text.size(); ++k, ++runes)
        if (text.at(k).isHighSurrogate() && k + 1 < text.size() && text.at(k + 1).isLowSurrogate())
            ++k;
    return runes <= 200;
}

QStringView trimmedEnd(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && deadline_regex::isSpace(text.at(n - 1)))
        --n;
    return text.left(n);
}

QStringView trimmedBoth(QStringView text)
{
    qsizetype b = 0;
    while (b < text.size() && deadline_regex::isSpace(text.at(b)))
        ++b;
    return trimmedEnd(text.mid(b));
}

} // namespace

SentenceQuote::SentenceQuote(const QString &raw, const NormalizedPage &page, qsizetype start, qsizetype end)
    : raw(raw), page(page), start(start), end(end)
{
}

// Runs once, on the first quote. whole is a view into raw, so raw must stay unchanged as long as
// quotes are taken from it.
void SentenceQuote::prepare()
{
    if (prepared)
        return;
    prepared = true;
    if (start < end) {
        // start and end count in the normalized text. The last character is mapped and one is
        // added, rather than mapping end itself, which may lie just past the page's text.
        const qsizetype first = page.offsetAt(start);
        whole = trimmedBoth(QStringView(raw).mid(first, page.offsetAt(end - 1) - first + 1));
    }
    if (!whole.isEmpty()) {
        const QChar last = whole.back();
        // One closing mark is dropped here; withClosingMark() can put it back.
        if (last == u'.' || last == u'!' || last == u'?')
            whole = trimmedEnd(whole.chopped(1));
    }
    // whole begins where the printed sentence does, after its leading whitespace.
    const qsizetype from = start < page.text.size() ? page.offsetAt(start) : 0;
    qsizetype lead = 0;
    while (from + lead < raw.size() && deadline_regex::isSpace(raw.at(from + lead)))
        ++lead;
    wholeStart = whole.isEmpty() ? from : from + lead;
    wholeFits = fits(whole, 0);
}

// Prefers the whole sentence, then the part from q to its end, and only then a piece of 200 code
// points from q, cut back to a word edge.
QString SentenceQuote::quoteFor(qsizetype q)
{
    prepare();
    if (wholeFits)
        return whole.toString();
    // q may map into whitespace or a mark trimmed off whole, so the offset is clamped to its
    // bounds.
    const qsizetype a = std::clamp<qsizetype>(page.offsetAt(q) - wholeStart, 0, whole.size());
    if (fits(whole, a))
        return whole.mid(a).toString();
    qsizetype k = a;
    for (int runes = 0; runes < 200 && k < whole.size(); ++runes) {
        // Takes both halves of a surrogate pair as one step, so the cut does not split a
        // character.
        if (whole.at(k).isHighSurrogate() && k + 1 < whole.size() && whole.at(k + 1).isLowSurrogate())
            ++k;
        ++k;
    }
    QStringView piece = whole.mid(a, k - a);
    // Cuts at the last whitespace so that no broken word ends the quote. Stopping at 1 keeps the
    // piece from becoming empty, and one long word without whitespace keeps its hard cut.
    for (qsizetype j = piece.size() - 1; j >= 1; --j) {
        if (deadline_regex::isSpace(piece.at(j))) {
            piece.truncate(j);
            break;
        }
    }
    return trimmedEnd(piece).toString();
}

QString withClosingMark(const QString &quote, const QString &raw, const NormalizedPage &page, qsizetype start,
                        qsizetype end)
{
    if (end <= start)
        return quote;
    const qsizetype m = page.offsetAt(end - 1);
    if (m + 1 >= raw.size())
        return quote;
    const QChar mark = raw.at(m + 1);
    // The mark is added only when the quote reaches the end of the sentence; a quote shortened by
    // quoteFor() ends earlier and stays without one.
    if ((mark == u'.' || mark == u'!' || mark == u'?') && quote.endsWith(page.originalSlice(raw, start, end)))
        return quote + mark;
    return quote;
}
