/*
 * Turns deadline data into the wording the deadline screens show: relative days, quotes, reminder
 * hints, rows and export results. No state is kept between calls except compiled patterns, so the
 * caller supplies both the current time and the localisations. Differences are counted between
 * calendar days, not as spans of hours. The head line, suggestions and rows share
 * deadlineRelativeLabel and one separator, so a change to either shows in all three. An empty
 * optional from a text function means there is nothing to show.
 */
#include "ui/deadlines/deadline_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/number_format.h"
#include "models/calendar_day.h"
#include "services/deadlines/deadline_kind_label.h"
#include "services/deadlines/deadline_text.h"
#include "services/deadlines/deadline_triggers.h"
#include "ui/kit/widgets.h"
#include "ui/domain/text_helpers.h"

#include <QRegularExpression>

namespace {

const QString separator = QStringLiteral(" · ");

// The year appears only when it differs from the current one: seen from June 2025, a day in
// December 2025 has none, while one in January 2026 does.
QString yearAwareDate(const QString &lang, QDate day, const QDateTime &now)
{
    return formatDay(lang, day,
                     day.year() == calendarDay(now).year() ? DateSkeleton::MMMMd : DateSkeleton::yMMMMd);
}

QString reminderDay(const QString &lang, const ReminderTime &time)
{
    return formatDay(lang, calendarDay(time.at), DateSkeleton::MMMMd);
}

} // namespace

QString deadlineRelativeLabel(const AppLocalizations &l, QDate due, const QDateTime &now)
{
    // Positive means still to come. Today gives 0 and counts as due in 0 days; yesterday gives -1
    // and is passed on as 1 day ago. due must be valid, because daysTo returns 0 for an invalid
    // date.
    const qint64 days = calendarDay(now).daysTo(due);
    if (days >= 0)
        return l.deadlineDueIn(int(days));
    return l.deadlineDueAgo(int(-days));
}

QString deadlineQuoteHead(const AppLocalizations &l, DeadlineSource source, std::optional<qint64> page)
{
    // The source is checked first, so a page number given along with an explanation is ignored.
    if (source == DeadlineSource::explanation)
        return l.deadlineSourceExplanation();
    if (!page)
        return l.recognizedText();
    return l.searchTextPage(formatDecimal(l.localeName(), *page));
}

QString deadlineQuoteDisplay(const QString &quote)
{
    // A run of quote marks with nothing attached on either side, and the space after it.
    static const QRegularExpression
        loneMarks(QStringLiteral("(?<=^|\\s)[\u2018\u2019\u201A'`\u00B4\"\u201E\u201C\u201D]+(?=\\s|$)\\s*"),
                  QRegularExpression::UseUnicodePropertiesOption);
    // Inside a line, a PDF's carriage returns and runs of blanks are one space, and a line
    // ends without blanks; the line breaks of blank lines, list items and page ends stay.
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r]+"));
    static const QRegularExpression blanksAtBreak(QStringLiteral(" ?\\n ?"));
    QString text = normalizePage(quote).text;
    text.remove(loneMarks);
    // This has to run before the break pattern, which takes at most one blank on each side of a
    // line break. For example, "a", tab, carriage return, newline, two blanks, "b" first becomes
    // "a", blank, newline, blank, "b", and only then "a", newline, "b".
    text.replace(blanks, QStringLiteral(" "));
    text.replace(blanksAtBreak, QStringLiteral("\n"));
    return text.trimmed();
}

QString rememberedMessage(const AppLocalizations &l, RememberOutcome outcome, QDate due, const QDateTime &now)
{
    // The outcome says how many reminders were set, but their days are worked out again from due
    // and now. The list can be shorter than the outcome suggests, so its size is checked before it
    // is indexed.
    const QList<ReminderTime> times = reminderTimes(due, now);
    const QString lang = l.localeName();
    if (outcome == RememberOutcome::two && times.size() >= 2)
        return l.rememberedTwo(reminderDay(lang, times[0]), reminderDay(lang, times[1]));
    // An outcome of two with a single remaining time is worded as one; with no time left it ends
    // at the text without a reminder.
    if ((outcome == RememberOutcome::two || outcome == RememberOutcome::one) && !times.isEmpty())
        return l.rememberedOne(reminderDay(lang, times[0]));
    if (outcome == RememberOutcome::web)
        return l.rememberedWeb();
    return l.rememberedNoReminder();
}

QString deadlineLineStateName(DeadlineLineState state)
{
    switch (state) {
    case DeadlineLineState::hidden:
        return QStringLiteral("DeadlineLineState.hidden");
    case DeadlineLineState::next:
        return QStringLiteral("DeadlineLineState.next");
    case DeadlineLineState::nextAppointment:
        return QStringLiteral("DeadlineLineState.nextAppointment");
    case DeadlineLineState::overdue:
        return QStringLiteral("DeadlineLineState.overdue");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new state is not handled.
    return {};
}

QString deadlineLoadName(DeadlineLoad load)
{
    switch (load) {
    case DeadlineLoad::loading:
        return QStringLiteral("DeadlineLoad.loading");
    case DeadlineLoad::loaded:
        return QStringLiteral("DeadlineLoad.loaded");
    case DeadlineLoad::failed:
        return QStringLiteral("DeadlineLoad.failed");
    }
    return {};
}

DeadlineLoad deadlineLoadOf(bool loaded, bool hasError)
{
    // An error matters only before the first load: loaded and hasError together give loaded.
    if (hasError && !loaded)
        return DeadlineLoad::failed;
    return loaded ? DeadlineLoad::loaded : DeadlineLoad::loading;
}

QString DeadlineLine::toString() const
{
    return QStringLiteral("DeadlineLine(") + deadlineLineStateName(state) + QStringLiteral(", ")
           + (deadline ? deadline->id : QStringLiteral("null")) + QStringLiteral(", ") + QString::number(days)
           + u')';
}

DeadlineLineTexts deadlineLineTexts(const AppLocalizations &l, const DeadlineLine &line, const QDateTime &now)
{
    if (!line.deadline)
        return {QString(), std::nullopt};
    const Deadline &d = *line.deadline;
    // Counted afresh from the due date and now; line.days is not read here, so the text follows
    // the time passed in.
    const QString rel = deadlineRelativeLabel(l, d.dueDate, now);
    const QString date = yearAwareDate(l.localeName(), d.dueDate, now);
    QString title;
    QString text;
    switch (line.state) {
    // The date is left out here, as the relative label already tells how long the deadline has
    // passed.
    case DeadlineLineState::overdue:
        title = l.deadlinesOverdue();
        text = d.label;
        break;
    case DeadlineLineState::nextAppointment:
        title = l.deadlineLineNextAppointment();
        text = l.deadlineLineOn(d.label, date);
        break;
    // Takes the next state, and would also word a hidden line that still carries a deadline.
    default:
        title = l.deadlineLineNext();
        text = l.deadlineLineUntil(d.label, date);
        break;
    }
    return {title, text + separator + rel};
}

// Appointments and suggestions without a fixed date never count as past. The comparison is strict,
// so a date that is today is not past either.
bool suggestionIsPast(const DeadlineSuggestion &suggestion, const QDateTime &now)
{
    if (!suggestion.date || suggestion.kind == DeadlineKind::appointment)
        return false;
    return *suggestion.date < calendarDay(now);
}

QString suggestionDateLabel(const AppLocalizations &l, const DeadlineSuggestion &suggestion,
                            const QDateTime &now)
{
    // A fixed date wins over a duration, and a duration needs both amount and unit. With neither,
    // the kind is the label, which is why suggestionDetailLabel then returns nothing instead of
    // repeating it.
    if (suggestion.date)
        return yearAwareDate(l.localeName(), *suggestion.date, now);
    if (suggestion.amount && suggestion.unit) {
        const QString amount = formatDecimal(l.localeName(), *suggestion.amount);
        switch (*suggestion.unit) {
        case DurationUnit::days:
            return l.receiptDays(amount);
        case DurationUnit::weeks:
            return l.receiptWeeks(amount);
        case DurationUnit::months:
            return l.receiptMonths(amount);
        }
    }
    return deadlineKindLabel(l, suggestion.kind);
}

std::optional<QString> suggestionDetailLabel(const AppLocalizations &l, const DeadlineSuggestion &suggestion,
                                             const QDateTime &now)
{
    if (suggestion.date)
        return deadlineRelativeLabel(l, *suggestion.date, now) + separator
               + deadlineKindLabel(l, suggestion.kind);
    if (suggestion.amount && suggestion.unit)
        return deadlineKindLabel(l, suggestion.kind);
    return std::nullopt;
}

std::optional<QString> reminderHint(const AppLocalizations &l, std::optional<QDate> date,
                                    std::optional<bool> canSchedule, const QDateTime &now,
                                    std::optional<NotificationPermission> permission, bool supported)
{
    if (!date)
        return std::nullopt;
    if (!supported)
        return l.deadlinesWebHint();
    // An empty canSchedule is unequal to false, so an unknown state still shows the hint. Only a
    // known false suppresses it, and even then not while permission can still be asked for.
    if (canSchedule != false || permission == NotificationPermission::canAsk) {
        const QList<ReminderTime> times = reminderTimes(*date, now);
        const QString lang = l.localeName();
        if (times.size() == 1)
            return l.suggestionReminderHintOne(reminderDay(lang, times[0]));
        if (times.size() >= 2)
            return l.suggestionReminderHintTwo(reminderDay(lang, times[0]), reminderDay(lang, times[1]));
    }
    return std::nullopt;
}

std::optional<QDate> explanationQuoteDate(const QString &quote)
{
    const QList<DateMatch> dates = datesIn(quote);
    if (dates.isEmpty())
        return std::nullopt;
    return dates.first().date;
}

// Reads a German period from the quote and gives up when it is not clear-cut. "innerhalb von 14
// Tagen nach Zustellung" yields amount 14, unit days and the after-service wording, joined by the
// separator.
std::optional<QString> relativeDeadlineLabel(const AppLocalizations &l, const QString &quote)
{
    constexpr auto options = QRegularExpression::CaseInsensitiveOption
                             | QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression negation(QStringLiteral(
                                                 "\\b(?:nicht|keine?|entfällt|aufgehoben|beispielsweise)\\b"),
                                             options);
    static const QRegularExpression
        period(QStringLiteral("\\binnerhalb\\s+(?:von\\s+)?(\\d{1,3})\\s+(Tag(?:e|en)?|Woche(?:n)?|"
                              "Monat(?:e|en)?)\\s+(nach|ab)\\s+(?:dem\\s+)?(Erhalt|Zugang|Zustellung)\\b"),
               options);
    // One of these words anywhere in the quote rejects it, not only next to the period.
    if (negation.match(quote).hasMatch())
        return std::nullopt;
    QRegularExpressionMatchIterator it = period.globalMatch(quote);
    if (!it.hasNext())
        return std::nullopt;
    const QRegularExpressionMatch match = it.next();
    // A second period makes the quote ambiguous, even if both are the same, so neither is used.
    if (it.hasNext())
        return std::nullopt;
    // \d may match other scripts' digits under Unicode properties; digitValue reads them all.
    qint64 n = 0;
    // The pattern allows at most three digits, so n cannot overflow. "014" runs through 0, 1 and
    // 14, which drops the leading zero.
    for (QChar c : match.capturedView(1))
        n = n * 10 + c.digitValue();
    if (n == 0)
        return std::nullopt;
    const QString amount = formatDecimal(l.localeName(), n);
    // The match ignores case, hence the lowering. The pattern lets only three word stems through,
    // so whatever is neither "tag" nor "woche" is a month.
    const QString unit = match.captured(2).toLower();
    const QString unitText = unit.startsWith(u"tag")     ? l.receiptDays(amount)
                             : unit.startsWith(u"woche") ? l.receiptWeeks(amount)
                                                         : l.receiptMonths(amount);
    const bool from = match.captured(3).toLower() == u"ab";
    // "Erhalt" and "Zugang" share the receipt wording; only "Zustellung" selects the service one.
    const bool service = match.captured(4).toLower() == u"zustellung";
    const QString start = service ? (from ? l.fromService() : l.afterService())
                                  : (from ? l.fromReceipt() : l.afterReceipt());
    return unitText + separator + start;
}

QDateTime calendarReminderFor(QDate due, const QDateTime &now, const QTimeZone &zone)
{
    // The list can be empty, for instance when now is too late for a reminder; the steps below
    // then still give the export a time.
    const QList<ReminderTime> times = reminderTimes(due, now, zone);
    if (!times.isEmpty())
        return times.first().at;
    if (std::optional<QDateTime> dayBefore = localDeadlineReminder(due, 1, 9, 0, zone))
        return *dayBefore;
    // 09:00 falls into a gap: the first local time after it, never an invalid time.
    return localTimeOrNextValid(due.addDays(-1), QTime(9, 0), zone);
}

std::optional<QString> calendarFeedback(const AppLocalizations &l, CalendarOutcome outcome)
{
    switch (outcome) {
    case CalendarOutcome::added:
        return l.calendarAdded();
    case CalendarOutcome::fileSaved:
        return l.calendarOpenFile();
    case CalendarOutcome::unavailable:
        return l.calendarUnavailable();
    case CalendarOutcome::failed:
        return l.genericError();
    // Cancelling is kept apart from failed, so a deliberate cancel shows no error text.
    case CalendarOutcome::canceled:
        return std::nullopt;
    }
    return std::nullopt;
}

QString deadlineRowDateLine(const AppLocalizations &l, const Deadline &deadline, const QDateTime &now)
{
    const QString lang = l.localeName();
    // Unlike yearAwareDate, rows show the year even when it is the current one.
    const QString due = formatDay(lang, deadline.dueDate, DateSkeleton::yMMMd);
    // Once done, the completion day replaces the relative label, so a finished deadline is not
    // shown as overdue.
    if (deadline.doneAt)
        return due + separator
               + l.deadlineDoneOn(formatLocalDay(lang, deadline.doneAt->toDateTime(), DateSkeleton::yMMMd));
    return due + separator + deadlineRelativeLabel(l, deadline.dueDate, now);
}

QString deadlineRowLabelLine(const AppLocalizations &l, const Deadline &deadline)
{
    // A done deadline gets no reminder remark. The label goes through kit::isolate only when other
    // text follows it on the line.
    if (!deadline.isDone() && !deadline.remind)
        return kit::isolate(deadline.label) + separator + l.deadlineRemindOff();
    return deadline.label;
}

std::optional<QString> deadlineRowDocumentLine(const AppLocalizations &l, const Deadline &deadline)
{
    // Both paths return a value: without a title the category stands alone.
    const QString category = categoryLabel(l, deadline.documentCategory);
    if (deadline.documentTitle.isEmpty())
        return category;
    return kit::isolate(deadline.documentTitle) + separator + category;
}
