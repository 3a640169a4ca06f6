/*
 * Converts instants between a signed count of microseconds, calendar dates, QDateTime and ISO-8601
 * text. Parsing and fromUtc end in one sum of days and time of day, while utcDate and toIso8601
 * split that sum again. The split rounds down rather than towards zero, which keeps instants
 * before 1970 on the right day.
 */
#include "models/instant.h"

#include <QRegularExpression>

namespace {

constexpr qint64 microsPerSecond = 1000000;
constexpr qint64 microsPerDay = 86400 * microsPerSecond;
constexpr qint64 julianDayOfEpoch = 2440588; // 1970-01-01

// C++ division truncates towards zero, so a remainder with operands of unlike sign needs one step
// down: -1 / 1000 gives 0, corrected to -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Pass no negative value: zero filling may put the zeros before the minus sign.
QString padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

Instant Instant::fromDateTime(const QDateTime &dateTime)
{
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

Instant Instant::fromUtc(QDate date, int hour, int minute, int second, int microsecond)
{
    const qint64 days = date.toJulianDay() - julianDayOfEpoch;
    return fromMicrosecondsSinceEpoch(days * microsPerDay
                                      + ((hour * 60 + minute) * 60 + second) * microsPerSecond + microsecond);
}

std::optional<Instant> Instant::parseIso8601(QStringView text)
{
    // The year takes as many digits as it can and gives back what month and day need, so
    // "20261118" splits into 2026, 11 and 18. The closing \z also refuses a trailing line break,
    // which $ would let through.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[Tt ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A group that took no part reads as 0, so a bare date means midnight.
    auto number = [&](int group) { return match.capturedView(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    const int hour = number(4);
    const int minute = number(5);
    const int second = number(6);
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    int microsecond = 0;
    if (match.hasCaptured(7)) {
        // Padding on the right keeps the place value: ".5" becomes 500000 microseconds.
        const QString fraction = match.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
        microsecond = fraction.toInt();
    }
    qint64 offsetMinutes = 0;
    if (match.hasCaptured(9)) {
        const int offsetHour = number(10);
        const int offsetMinute = number(11);
        if (offsetHour > 23 || offsetMinute > 59)
            return std::nullopt;
        offsetMinutes = offsetHour * 60 + offsetMinute;
        if (match.capturedView(9) == u"-")
            offsetMinutes = -offsetMinutes;
    }
    // Local time is ahead of UTC by a positive offset, hence the minus: 01:00+02:00 is 23:00Z on
    // the day before.
    return fromUtc(date, hour, minute, second, microsecond)
        .addMicroseconds(-offsetMinutes * 60 * microsPerSecond);
}

qint64 Instant::millisecondsSinceEpoch() const
{
    return floorDiv(micros, 1000);
}

QDateTime Instant::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::UTC);
}

QDate Instant::utcDate() const
{
    return QDate::fromJulianDay(floorDiv(micros, microsPerDay) + julianDayOfEpoch);
}

QString Instant::toIso8601() const
{
    const QDate date = utcDate();
    // Stays within 0 and one day less a microsecond: -1 falls on day -1 with 86399999999 left,
    // printed as 23:59:59.999999.
    const qint64 ofDay = micros - floorDiv(micros, microsPerDay) * microsPerDay;
    const qint64 seconds = ofDay / microsPerSecond;
    const qint64 fraction = ofDay % microsPerSecond;

    const int year = date.year();
    QString text;
    // Years outside four digits get a sign and six digits, a form parseIso8601 reads back.
    if (year >= 0 && year <= 9999)
        text = padded(year, 4);
    else
        text = (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(qAbs(year), 6);
    text += QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-') + padded(date.day(), 2)
            + QLatin1Char('T') + padded(seconds / 3600, 2) + QLatin1Char(':') + padded(seconds / 60 % 60, 2)
            + QLatin1Char(':') + padded(seconds % 60, 2) + QLatin1Char('.');
    text += fraction % 1000 == 0 ? padded(fraction / 1000, 3) : padded(fraction, 6);
    return text + QLatin1Char('Z');
}
