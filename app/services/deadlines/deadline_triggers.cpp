/*
 * Finds the dates in a sentence and decides from the words around each one whether it is a
 * deadline or an appointment. datesIn() runs the date pattern and puts each match through
 * validDate(); triggerBefore() then takes one such date and tests up to 40 characters before it
 * and the text right after it. letterDate() applies the same date pattern to the head of a letter.
 * The patterns are function-local statics, compiled on first use and kept. Offsets count from the
 * start of the sentence, so a date must be passed with the sentence it was found in.
 */
#include "services/deadlines/deadline_triggers.h"

#include "services/deadlines/deadline_exclusions.h"
#include "services/deadlines/deadline_regex.h"
#include "services/deadlines/deadline_text.h"

#include <algorithm>

using deadline_regex::Case;

namespace {

// Ends the patterns for text before a date. The $ ties the phrase to the end of the window, where
// the date starts: in ‹bis Freitag, den 12.03.2025› only the weekday and the article may stand
// between ‹bis› and the date.
const QString kTail = QStringLiteral(
    "(?:(?:den|dem)\\s+)?(?:(?:Montag|Dienstag|Mittwoch|Donnerstag|Freitag|Samstag|Sonntag),?\\s+)?"
    "(?:(?:den|dem)\\s+)?$");

// The closing ‹Uhr› is required: ‹, 9 bis 11 Uhr› and ‹ um 14:30 Uhr› match, ‹ um 14:30› alone
// does not.
const QString kClock =
    QStringLiteral(",?\\s*(?:(?:um|ab|gegen|zwischen|von)\\s+)?\\d{1,2}(?:[:.]\\d{2})?"
                   "(?:\\s*(?:Uhr\\s*)?(?:-|\u2013|bis|und)\\s*\\d{1,2}(?:[:.]\\d{2})?)?\\s*Uhr");

QRegularExpression caseless(const QString &source)
{
    return deadline_regex::compile(source, Case::insensitive);
}

// With folding, ‹fallig› is found as well as ‹fällig›.
QRegularExpression folded(const QString &source)
{
    return deadline_regex::compile(foldUmlauts(source), Case::insensitive);
}

// Each of the three spellings has its own group names, by which validDate() tells them apart. The
// lookarounds keep a match from starting or ending inside a longer number, so ‹112.03.2025› gives
// none, and neither does the three-digit year in ‹12.03.202›.
QString dateSource()
{
    return QStringLiteral("(?<![\\d.])(?:(?<t>\\d{1,2})\\.\\s?(?<m>\\d{1,2})\\.\\s?(?<j>\\d{4}|\\d{2})(?!\\d)"
                          "|(?<t2>\\d{1,2})\\.\\s?(?<mn>")
           + monthNameAlternatives()
           + QStringLiteral(")\\s+(?<j2>\\d{4})|(?<ij>\\d{4})-(?<im>\\d{2})-(?<it>\\d{2}))(?!\\d)");
}

const QRegularExpression &dateWhole()
{
    static const QRegularExpression re =
        caseless(QStringLiteral("^(?:") + dateSource() + QStringLiteral(")$"));
    return re;
}

const QRegularExpression &appointmentWord()
{
    static const QRegularExpression re =
        caseless(QStringLiteral("(?<![\\p{L}\\p{N}_])Termin\\s*(?:am\\s+|:\\s*|ist\\s+am\\s+)") + kTail);
    return re;
}

// The leftmost match counts, so ‹zahlbar bis zum› is reported from ‹zahlbar›, not from ‹bis›.
// ‹frist› needs its colon, and the lookbehind refuses compounds that are not listed, such as
// ‹Kündigungsfrist:›.
const QRegularExpression &deadlineWord()
{
    static const QRegularExpression re = folded(
        QStringLiteral(
            "(?<![\\p{L}\\p{N}_])(?:bis\\s+spätestens(?:\\s+zum)?|bis\\s+einschließlich|bis\\s+zum"
            "|spätestens\\s+(?:am|bis(?:\\s+zum)?|zum)|zahlbar\\s+bis(?:\\s+zum)?"
            "|fällig\\s+(?:am|bis(?:\\s+zum)?|zum)|fälligkeit\\s*:?|zahlungsziel\\s*:?"
            "|zahlungstermin\\s*:?|(?:zahlungs|abgabe|einsende|einreichungs)?frist(?:ende)?\\s*:|bis)\\s*")
        + kTail);
    return re;
}

const QRegularExpression &amBefore()
{
    static const QRegularExpression re = caseless(QStringLiteral("(?<![\\p{L}\\p{N}_])am\\s+") + kTail);
    return re;
}

const QRegularExpression &dueAfter()
{
    static const QRegularExpression re =
        folded(QStringLiteral("(?:") + kClock + QStringLiteral(")?\\s+fällig(?![\\p{L}\\p{N}_])"));
    return re;
}

const QRegularExpression &clockTriggerBefore()
{
    static const QRegularExpression re = caseless(QStringLiteral("(?:(?<![\\p{L}\\p{N}_])am\\s+)?") + kTail);
    return re;
}

const QRegularExpression &summons()
{
    static const QRegularExpression re =
        folded(QStringLiteral("(?<![\\p{L}\\p{N}_])(?:erscheinen\\s+Sie\\s+(?:\\S+\\s+)?am"
                              "|bestellen\\s+wir\\s+Sie\\s+(?:ein\\s+)?(?:auf|für|zum|am)"
                              "|(?:vorgeladen|einbestellt|eingeladen)\\s+(?:auf|für|zum|am))\\s+")
               + kTail);
    return re;
}

const QRegularExpression &takesPlace()
{
    static const QRegularExpression re =
        caseless(QStringLiteral("(?<![\\p{L}\\p{N}_])finde[nt]\\s+am\\s+") + kTail);
    return re;
}

// A mark is stray when at least one side has no letter, digit or underscore. The apostrophe in
// ‹geht's› has a letter on both sides and stays.
const QRegularExpression &strayMark()
{
    static const QRegularExpression re =
        deadline_regex::compile(QStringLiteral(
                                    "(?<![\\p{L}\\p{N}_])[\u2018\u2019\u201A'`\u00B4\"\u201E\u201C\u201D]"
                                    "|[\u2018\u2019\u201A'`\u00B4\"\u201E\u201C\u201D](?![\\p{L}\\p{N}_])"),
                                Case::sensitive);
    return re;
}

// Splits ‹Köln, den 12.03.2025› at the comma and captures ‹12.03.2025›. The place must begin with
// a capital, so matching is case sensitive and ‹den› spells out both cases.
const QRegularExpression &letterDatePlace()
{
    static const QRegularExpression re =
        deadline_regex::compile(QStringLiteral(
                                    "^\\s*\\p{Lu}[^,\\n]{0,40},\\s*(?:[Dd][Ee][Nn]\\s+)?(?<d>.+?)\\s*$"),
                                Case::sensitive);
    return re;
}

const QRegularExpression &letterDateLabel()
{
    static const QRegularExpression re = caseless(QStringLiteral("^\\s*Datum\\s*:\\s*(?<d>.+?)\\s*$"));
    return re;
}

// Quotation marks that stand alone would hide a trigger phrase; each becomes a space so the
// window keeps its length.
QString withoutStrayMarks(const QString &window)
{
    static const QString marks = QStringLiteral("\u2018\u2019\u201A'`\u00B4\"\u201E\u201C\u201D");
    if (std::none_of(window.begin(), window.end(), [](QChar c) { return marks.contains(c); }))
        return window;
    QString out = window;
    // The search runs over the unchanged window while out is edited, so a replaced mark does not
    // affect the test of its neighbours. The UTF-16 check is switched off, so the window must hold
    // no lone surrogates.
    auto it = strayMark().globalMatch(window, 0, QRegularExpression::NormalMatch,
                                      QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        for (qsizetype k = m.capturedStart(); k < m.capturedEnd(); ++k)
            out[k] = u' ';
    }
    return out;
}

// Nothing is checked here: digits must be plain 0 to 9. The date pattern captures at most four of
// them, so value cannot overflow.
int number(QStringView digits)
{
    int value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

} // namespace

// Refers to a constant of this file, so it must not be called while another file's statics are
// being initialised.
const QString &triggerTail()
{
    return kTail;
}

const QRegularExpression &datePattern()
{
    static const QRegularExpression re = caseless(dateSource());
    return re;
}

// Needs a successful match of the date pattern, since the fields are read by its group names.
// Impossible days such as 31.02.2025 match the pattern and are turned away here.
std::optional<QDate> validDate(const QRegularExpressionMatch &m)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (deadline_regex::present(m, u"t")) {
        day = number(m.capturedView(u"t"));
        month = number(m.capturedView(u"m"));
        const QStringView j = m.capturedView(u"j");
        // ‹25› becomes 2025 and ‹99› becomes 2099; four digits are taken as they are.
        year = number(j) + (j.size() == 2 ? 2000 : 0);
    } else if (deadline_regex::present(m, u"t2")) {
        day = number(m.capturedView(u"t2"));
        const QString name = m.capturedView(u"mn").toString().toLower();
        for (const auto &entry : monthNames())
            if (entry.first == name)
                month = entry.second;
        if (month == 0)
            return std::nullopt;
        year = number(m.capturedView(u"j2"));
    } else {
        year = number(m.capturedView(u"ij"));
        month = number(m.capturedView(u"im"));
        day = number(m.capturedView(u"it"));
    }
    if (year < 1900 || year > 9998)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString DateMatch::toString() const
{
    return QStringLiteral("DateMatch(%1, %2, %3)").arg(date.toString(Qt::ISODate)).arg(start).arg(end);
}

QString triggerTypeName(TriggerType type)
{
    switch (type) {
    case TriggerType::appointment:
        return QStringLiteral("appointment");
    case TriggerType::deadlineWord:
        return QStringLiteral("deadlineWord");
    case TriggerType::postposition:
        return QStringLiteral("postposition");
    }
    return QString();
}

QString Trigger::toString() const
{
    return QStringLiteral("Trigger(%1, %2)").arg(triggerTypeName(type)).arg(start);
}

// A match that is no real date is skipped and the search goes on behind it.
QList<DateMatch> datesIn(QStringView sentence)
{
    QList<DateMatch> dates;
    auto it = datePattern().globalMatch(sentence);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (const auto date = validDate(m))
            dates << DateMatch{*date, m.capturedStart(), m.capturedEnd()};
    }
    return dates;
}

std::optional<Trigger> triggerBefore(const QString &sentence, const DateMatch &d)
{
    SentenceScan scan(sentence);
    return triggerBefore(sentence, d, scan);
}

// The first test that succeeds decides, so the order is part of the result: appointment word,
// deadline word, ‹fällig› after the date, clock time, summons, ‹findet am›.
std::optional<Trigger> triggerBefore(const QString &sentence, const DateMatch &d, SentenceScan &scan)
{
    if (!scan.isFor(sentence)) {
        SentenceScan fresh(sentence);
        return triggerBefore(sentence, d, fresh);
    }
    const QString &text = scan.text();
    constexpr auto valid = deadline_regex::Subject::valid;
    // The window is the 40 characters before the date, and w turns its offsets back into sentence
    // offsets: for a date at 100, w is 60 and a phrase found at 22 starts at 82.
    const qsizetype w = d.start <= 40 ? 0 : d.start - 40;
    const QString window = withoutStrayMarks(deadline_regex::cutFromClean(text, w, d.start));

    // The cheap tests go first where the order does not change the answer. What may follow a
    // date: the clock time and ‹fällig› begin with a comma, a space or the first letter of
    // ‹um›, ‹ab›, ‹gegen›, ‹zwischen›, ‹von› (never a digit: the date pattern forbids one).
    const QChar next = d.end < text.size() ? text.at(d.end) : QChar();
    const bool spaceOrComma = next == u',' || deadline_regex::isSpace(next);
    const bool maybeClock = spaceOrComma || QStringView(u"uagzvUAGZV").contains(next);
    // ‹Zahlungstermin:› passes the cheap test but not the pattern, whose lookbehind wants a word
    // start; it is then found as a deadline word below.
    if (window.contains(u"termin", Qt::CaseInsensitive))
        if (const auto m = deadline_regex::first(appointmentWord(), window, 0, valid); m.hasMatch())
            return Trigger{TriggerType::appointment, w + m.capturedStart()};
    if (const auto m = deadline_regex::first(deadlineWord(), window, 0, valid); m.hasMatch())
        return Trigger{TriggerType::deadlineWord, w + m.capturedStart()};
    // Must come before the clock test: ‹am 12.03.2025 um 12 Uhr fällig› satisfies both and would
    // otherwise become an appointment.
    if (maybeClock && deadline_regex::at(dueAfter(), text, d.end, valid).hasMatch())
        if (const auto m = deadline_regex::first(amBefore(), window, 0, valid); m.hasMatch())
            return Trigger{TriggerType::postposition, w + m.capturedStart()};
    // A clock time is enough by itself. The pattern for the text before can match nothing at the
    // window's end, so without ‹am›, weekday or article the trigger starts at the date itself.
    if (maybeClock && deadline_regex::at(clockAfterPattern(), text, d.end, valid).hasMatch()) {
        const auto m = deadline_regex::first(clockTriggerBefore(), window, 0, valid);
        return Trigger{TriggerType::appointment, w + (m.hasMatch() ? m.capturedStart() : window.size())};
    }
    if (const auto m = deadline_regex::first(summons(), window, 0, valid); m.hasMatch())
        return Trigger{TriggerType::appointment, w + m.capturedStart()};
    if (scan.stattAfter(d.end))
        if (const auto m = deadline_regex::first(takesPlace(), window, 0, valid); m.hasMatch())
            return Trigger{TriggerType::appointment, w + m.capturedStart()};
    return std::nullopt;
}

const QRegularExpression &clockAfterPattern()
{
    static const QRegularExpression re = caseless(kClock);
    return re;
}

// Takes the first line that yields a valid date; blank lines count towards the 20. The lines are
// views into page, which must therefore outlive them.
std::optional<QDate> letterDate(const QString &firstPage)
{
    const QString page = deadline_regex::withoutLoneSurrogates(firstPage);
    const QList<QStringView> lines = QStringView(page).split(u'\n');
    for (qsizetype i = 0; i < lines.size() && i < 20; ++i) {
        QRegularExpressionMatch m = deadline_regex::first(letterDatePlace(), lines.at(i));
        if (!m.hasMatch())
            m = deadline_regex::first(letterDateLabel(), lines.at(i));
        if (!m.hasMatch())
            continue;
        // The captured text must be a date from end to end, so an ordinary line with a comma, such
        // as a salutation, is passed over.
        const QRegularExpressionMatch whole = deadline_regex::first(dateWhole(), m.capturedView(u"d"));
        if (whole.hasMatch())
            if (const auto date = validDate(whole))
                return date;
    }
    return std::nullopt;
}
