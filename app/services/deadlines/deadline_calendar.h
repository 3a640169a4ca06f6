#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <QCoroTask>

#include <functional>
#include <optional>

class Clock;
class SaveFileDialog;

// One dated passage of a document for its calendar sheet.
struct DeadlineEvidence
{
    QDate date;
    QString quote; // with the mark that closes its sentence
    std::optional<int> page; // from 1

    bool operator==(const DeadlineEvidence &) const = default;
};

// The dated deadlines of a text (appointments and periods left out; every page break ends a
// sentence; no date is too old), in reading order.
QList<DeadlineEvidence> findDeadlineEvidence(const QString &text, int pageCount);

// hour:minute local time (in zone) daysBefore days before day; none when that time does not
// exist on that day (a daylight-saving gap).
std::optional<QDateTime> localDeadlineReminder(QDate day, int daysBefore, int hour, int minute,
                                               const QTimeZone &zone = QTimeZone::systemTimeZone());

// The local date-time (date, time) in zone; when the clock skips it (a daylight-saving gap, a
// skipped day), the first local time after the gap instead.
QDateTime localTimeOrNextValid(QDate date, QTime time, const QTimeZone &zone);

// An all-day event to hand to a calendar program.
struct CalendarEvent
{
    QDate date;
    QString title;
    QString description; // may be empty
    std::optional<QDateTime> alarm; // none for no alarm
};

enum class CalendarOutcome { added, canceled, failed, fileSaved, unavailable };

struct CalendarFileContent
{
    QByteArray bytes; // UTF-8, CR LF line ends
    QString fileName; // "Vorlind-YYYYMMDD.ics"
};

// Title and description as iCalendar text: line ends become "\n", other control characters a
// space, and "\", ";" and "," are escaped.
QString calendarText(const QString &text);

// One content line folded so that no physical line exceeds 75 bytes; a character is never split.
QByteArray foldCalendarLine(const QString &line);

// The file of one event. stamp is the time of the export; uid the 16 random bytes of its UID.
CalendarFileContent deadlineCalendarFile(QDate date, const QString &description,
                                         const std::optional<QDateTime> &alarm, const QString &title,
                                         const QDateTime &stamp, const QByteArray &uid);

// count bytes from the system's cryptographically secure source; throws on failure.
QByteArray calendarRandomBytes(int count);

// Offers an event as an .ics file through the save dialog. Never throws: every failure is
// CalendarOutcome::failed.
class CalendarFile
{
public:
    using RandomBytes = std::function<QByteArray(int)>;

    CalendarFile(SaveFileDialog &dialog, Clock &clock, RandomBytes randomBytes = calendarRandomBytes);

    // fileSaved once the file is committed at the chosen place, canceled when none was chosen.
    QCoro::Task<CalendarOutcome> add(CalendarEvent event);

private:
    SaveFileDialog &dialog;
    Clock &clock;
    RandomBytes randomBytes;
};
