#pragma once

#include "models/deadline.h"
#include "services/deadlines/deadline_calendar.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/deadline_suggestions.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

class AppLocalizations;

// The texts that the deadline screens share. Pure functions of their inputs; "now" is always the
// caller's current local time.

// "today", "tomorrow", "in 5 days", "since yesterday", "for 5 days": counted in calendar days.
QString deadlineRelativeLabel(const AppLocalizations &l, QDate due, const QDateTime &now);

// The heading over a quoted passage.
QString deadlineQuoteHead(const AppLocalizations &l, DeadlineSource source, std::optional<qint64> page);

// A quoted passage as shown: the finder's normalised text without quote marks that stand alone,
// its line breaks kept (blank lines, list items, page ends) and each line's blanks one space.
QString deadlineQuoteDisplay(const QString &quote);

// The confirmation after a deadline was saved.
QString rememberedMessage(const AppLocalizations &l, RememberOutcome outcome, QDate due,
                          const QDateTime &now);

// What the deadline line of the document list says.
enum class DeadlineLineState { hidden, next, nextAppointment, overdue };

// "DeadlineLineState.next"
QString deadlineLineStateName(DeadlineLineState state);

// How far the deadlines of the document list header are.
enum class DeadlineLoad { loading, loaded, failed };

// "DeadlineLoad.loaded"
QString deadlineLoadName(DeadlineLoad load);

// failed when the store has an error and never loaded, loaded once it has, else loading.
DeadlineLoad deadlineLoadOf(bool loaded, bool hasError);

// The next or the first overdue deadline for the head of the document list.
struct DeadlineLine
{
    DeadlineLineState state = DeadlineLineState::hidden;
    std::optional<Deadline> deadline;
    qint64 days = 0; // from today to the due day

    // "DeadlineLine(DeadlineLineState.next, <id>|null, <days>)"
    QString toString() const;
    bool operator==(const DeadlineLine &) const = default;
};

struct DeadlineLineTexts
{
    QString title;
    std::optional<QString> detail;
    bool operator==(const DeadlineLineTexts &) const = default;
};

DeadlineLineTexts deadlineLineTexts(const AppLocalizations &l, const DeadlineLine &line,
                                    const QDateTime &now);

// The suggestion card's rules.
bool suggestionIsPast(const DeadlineSuggestion &suggestion, const QDateTime &now);
QString suggestionDateLabel(const AppLocalizations &l, const DeadlineSuggestion &suggestion,
                            const QDateTime &now);
std::optional<QString> suggestionDetailLabel(const AppLocalizations &l, const DeadlineSuggestion &suggestion,
                                             const QDateTime &now);

// When reminders for a day would come, or none. canSchedule: none while not known.
std::optional<QString> reminderHint(const AppLocalizations &l, std::optional<QDate> date,
                                    std::optional<bool> canSchedule, const QDateTime &now,
                                    std::optional<NotificationPermission> permission, bool supported);

// The first date written in an explanation's deadline quote.
std::optional<QDate> explanationQuoteDate(const QString &quote);

// A period such as "14 days · after formal delivery" set by the quote, or none.
std::optional<QString> relativeDeadlineLabel(const AppLocalizations &l, const QString &quote);

// The alarm of an exported deadline: the first reminder time, else 09:00 local time on the day
// before, even when that has passed.
QDateTime calendarReminderFor(QDate due, const QDateTime &now,
                              const QTimeZone &zone = QTimeZone::systemTimeZone());

// The text after a calendar export; none when the person cancelled.
std::optional<QString> calendarFeedback(const AppLocalizations &l, CalendarOutcome outcome);

// The first line of a deadline row: the due day, " · ", then "Done on …" or the relative label.
QString deadlineRowDateLine(const AppLocalizations &l, const Deadline &deadline, const QDateTime &now);
// The second line: the note, with " · No reminder" for an open deadline without a reminder.
QString deadlineRowLabelLine(const AppLocalizations &l, const Deadline &deadline);
// The third line of a row in the overview: the document's title and category, or none.
std::optional<QString> deadlineRowDocumentLine(const AppLocalizations &l, const Deadline &deadline);
