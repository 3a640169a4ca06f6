/*
 * Converts between QDate values and their text form. Parsing first checks the shape with a pattern
 * and then lets QDate decide whether the date exists, so each kind of failure gets its own
 * message.
 */
#include "models/calendar_day.h"

#include "models/errors.h"

#include <QRegularExpression>

QDate calendarDay(const QDateTime &dateTime)
{
    return dateTime.date();
}

QString formatCalendarDay(QDate day)
{
    const int year = day.year();
    // Padding works on the absolute year and the sign is added afterwards, so year -44 gives
    // "-0044" and the minus takes none of the four places.
    QString text = QStringLiteral("%1").arg(qAbs(year), 4, 10, QLatin1Char('0'));
    if (year < 0)
        text.prepend(QLatin1Char('-'));
    return text
           + QStringLiteral("-%1-%2")
                 .arg(day.month(), 2, 10, QLatin1Char('0'))
                 .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QDate parseCalendarDay(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw FormatError(QStringLiteral("Kein Kalendertag"), text.toString());
    const QDate day(match.capturedView(1).toInt(), match.capturedView(2).toInt(),
                    match.capturedView(3).toInt());
    if (!day.isValid())
        throw FormatError(QStringLiteral("Ungültiger Kalendertag"), text.toString());
    return day;
}
