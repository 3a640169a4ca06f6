/*
 * Finds dated deadlines in a text, computes local times around daylight-saving gaps and exports
 * one event as an iCalendar file. CalendarFile::add() draws the UID bytes, builds the whole
 * content in memory, awaits the save dialog and only then writes. Text is escaped by
 * calendarText() before foldCalendarLine() counts its bytes, so the order of the two matters. The
 * dialog and the clock are held by reference and must outlive a running add().
 */
#include "services/deadlines/deadline_calendar.h"

#include "platform/crypto/secure_random.h"

#include "services/clock.h"
#include "services/deadlines/deadline_suggestions.h"
#include "services/file_dialogs.h"

#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

QList<DeadlineEvidence> findDeadlineEvidence(const QString &text, int pageCount)
{
    // With a "now" this early no date counts as past; the letter-date rule still applies.
    const QDateTime longAgo(QDate(1900, 1, 1), QTime(0, 0), QTimeZone::utc());
    QList<DeadlineEvidence> evidence;
    for (const DeadlineCandidate &candidate : uniqueCandidates(text, pageCount, longAgo, false, true))
        if (candidate.date)
            evidence << DeadlineEvidence{*candidate.date, candidate.evidence, candidate.page};
    return evidence;
}

std::optional<QDateTime> localDeadlineReminder(QDate day, int daysBefore, int hour, int minute,
                                               const QTimeZone &zone)
{
    // For 31 March 2025, one day before at 02:30 in Berlin, the target is 30 March, when the clock
    // jumps from 02:00 to 03:00; the result is none.
    const QDate target = day.addDays(-daysBefore);
    const QTime time(hour, minute);
    const QDateTime local(target, time, zone);
    // Inside a gap the clock never shows this time: Qt either refuses it or moves it on.
    if (!local.isValid() || local.date() != target || local.time() != time)
        return std::nullopt;
    return local;
}

QDateTime localTimeOrNextValid(QDate date, QTime time, const QTimeZone &zone)
{
    const QDateTime local(date, time, zone);
    if (local.isValid() && local.date() == date && local.time() == time)
        return local;
    // The clock reading taken as if it were UTC; a gap is where readings between the offsets
    // before and after a transition never show. Gaps are at most a day or so wide.
    const qint64 wall = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    // Starts three days early, more than any zone offset, so the transition around the wanted
    // reading cannot be missed. The walk ends once a transition lies over a day past it.
    QDateTime from = QDateTime::fromMSecsSinceEpoch(wall - 3 * 86'400'000LL, QTimeZone::utc());
    for (int i = 0; i < 16; ++i) {
        const QTimeZone::OffsetData transition = zone.nextTransition(from);
        if (!transition.atUtc.isValid() || transition.atUtc.toMSecsSinceEpoch() > wall + 86'400'000LL)
            break;
        const qint64 at = transition.atUtc.toMSecsSinceEpoch();
        // Asked one millisecond earlier, because at the transition itself the new offset already
        // holds.
        const qint64 before = zone.offsetFromUtc(transition.atUtc.addMSecs(-1)) * 1000LL;
        const qint64 after = qint64(transition.offsetFromUtc) * 1000LL;
        // Berlin, 30 March 2025, 02:30: the transition is at 01:00 UTC, the offsets are one and
        // two hours, so readings from 02:00 up to 03:00 are skipped and the result is 03:00. When
        // the clock goes back the range is empty and nothing matches.
        if (at + before <= wall && wall < at + after)
            return transition.atUtc.toTimeZone(zone);
        from = transition.atUtc;
    }
    // No transition explains it (zone data without them): the reading at the zone's offset then.
    const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(wall, QTimeZone::utc());
    return QDateTime::fromMSecsSinceEpoch(wall - zone.offsetFromUtc(asUtc) * 1000LL, zone);
}

QString calendarText(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n?|\\n"));
    // Leaves out the line feed (A), which is still needed for the last replacement.
    static const QRegularExpression control(QStringLiteral("[\\x{0}-\\x{9}\\x{B}-\\x{1F}\\x{7F}]"));
    QString escaped = text;
    escaped.replace(lineEnd, QStringLiteral("\n"));
    escaped.replace(control, QStringLiteral(" "));
    // Backslashes go first; later this would double the ones added before ";" and ",". The line
    // feed comes last for the same reason.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char(';'), QLatin1String("\\;"));
    escaped.replace(QLatin1Char(','), QLatin1String("\\,"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return escaped;
}

QByteArray foldCalendarLine(const QString &line)
{
    QByteArray folded;
    int length = 0;
    // Goes by code point, so a surrogate pair stays together and its UTF-8 bytes land on one line.
    for (const char32_t codePoint : line.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&codePoint, 1).toUtf8();
        if (length + bytes.size() > 75) {
            folded += "\r\n ";
            // The blank that opens a continuation line counts too, leaving 74 bytes: 100 ASCII
            // characters become a line of 75 and one of a blank plus 25.
            length = 1;
        }
        folded += bytes;
        length += int(bytes.size());
    }
    return folded;
}

namespace {

QString dateValue(QDate date)
{
    return QStringLiteral("%1%2%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString instantValue(const QDateTime &time)
{
    // Converted first, so an alarm in local time is written as the right instant: 08:00 in Berlin
    // in summer becomes 060000Z.
    const QDateTime utc = time.toUTC();
    return dateValue(utc.date()) + QLatin1Char('T') + utc.time().toString(QStringLiteral("HHmmss"))
           + QLatin1Char('Z');
}

} // namespace

CalendarFileContent deadlineCalendarFile(QDate date, const QString &description,
                                         const std::optional<QDateTime> &alarm, const QString &title,
                                         const QDateTime &stamp, const QByteArray &uid)
{
    const QString summary = calendarText(title);
    // DTEND is exclusive, so an all-day event on 31 March 2025 ends on 20250401. The 16 UID bytes
    // become 32 hex digits.
    QStringList lines{
        QStringLiteral("BEGIN:VCALENDAR"),
        QStringLiteral("VERSION:2.0"),
        QStringLiteral("PRODID:-//QUENDT SOLUTIONS//Vorlind Calendar Export//EN"),
        QStringLiteral("CALSCALE:GREGORIAN"),
        QStringLiteral("BEGIN:VEVENT"),
        QStringLiteral("UID:") + QString::fromLatin1(uid.toHex()) + QStringLiteral("@ovra"),
        QStringLiteral("DTSTAMP:") + instantValue(stamp),
        QStringLiteral("DTSTART;VALUE=DATE:") + dateValue(date),
        QStringLiteral("DTEND;VALUE=DATE:") + dateValue(date.addDays(1)),
        QStringLiteral("SUMMARY:") + summary,
    };
    if (!description.isEmpty())
        lines << QStringLiteral("DESCRIPTION:") + calendarText(description);
    lines << QStringLiteral("CLASS:PRIVATE") << QStringLiteral("TRANSP:TRANSPARENT");
    if (alarm)
        lines << QStringLiteral("BEGIN:VALARM")
              << QStringLiteral("TRIGGER;VALUE=DATE-TIME:") + instantValue(*alarm)
              << QStringLiteral("ACTION:DISPLAY") << QStringLiteral("DESCRIPTION:") + summary
              << QStringLiteral("END:VALARM");
    lines << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");

    CalendarFileContent content;
    // Folding adds no final line end, so each content line gets its CR LF here, the last one
    // included.
    for (const QString &line : std::as_const(lines))
        content.bytes += foldCalendarLine(line) + "\r\n";
    content.fileName = QStringLiteral("Vorlind-") + dateValue(date) + QStringLiteral(".ics");
    return content;
}

QByteArray calendarRandomBytes(int count)
{
    return platform::crypto::secureRandomBytes(count);
}

CalendarFile::CalendarFile(SaveFileDialog &dialog, Clock &clock, RandomBytes randomBytes)
    : dialog(dialog), clock(clock), randomBytes(std::move(randomBytes))
{
}

QCoro::Task<CalendarOutcome> CalendarFile::add(CalendarEvent event)
{
    try {
        const QByteArray uid = randomBytes(16);
        // The source of random bytes can be injected, so its length is checked before anything is
        // shown to the user.
        if (uid.size() != 16)
            co_return CalendarOutcome::failed;
        // Built before the dialog opens because it supplies the suggested file name; the stamp is
        // therefore the time before the user chose a place.
        const CalendarFileContent content =
            deadlineCalendarFile(event.date, event.description, event.alarm, event.title, clock.now(), uid);
        const std::optional<QString> path =
            co_await dialog.chooseSavePath(content.fileName, QStringLiteral("iCalendar (*.ics)"));
        if (!path || path->isEmpty())
            co_return CalendarOutcome::canceled;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so an
        // existing file survives a failed or short write.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly))
            co_return CalendarOutcome::failed;
        if (file.write(content.bytes) != content.bytes.size()) {
            file.cancelWriting();
            co_return CalendarOutcome::failed;
        }
        co_return file.commit() ? CalendarOutcome::fileSaved : CalendarOutcome::failed;
    } catch (...) {
        co_return CalendarOutcome::failed;
    }
}
