#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// A point in time as microseconds since 1970-01-01T00:00:00Z. Instants keep microseconds because
// the server's timestamps carry them and deadlines compare and print them.
class Instant
{
public:
    constexpr Instant() = default; // the epoch

    static constexpr Instant fromMicrosecondsSinceEpoch(qint64 microseconds)
    {
        Instant instant;
        instant.micros = microseconds;
        return instant;
    }
    static constexpr Instant fromMillisecondsSinceEpoch(qint64 milliseconds)
    {
        return fromMicrosecondsSinceEpoch(milliseconds * 1000);
    }
    // The same instant as a valid QDateTime in any time zone (milliseconds).
    static Instant fromDateTime(const QDateTime &dateTime);
    // The instant of a UTC calendar date and time of day.
    static Instant fromUtc(QDate date, int hour = 0, int minute = 0, int second = 0, int microsecond = 0);

    // Reads an ISO-8601 date or date-time: extended or basic form, "T" or a blank before the time,
    // minutes, seconds and a fraction optional, then "Z", an offset (+hh, +hhmm, +hh:mm) or
    // nothing. A text without a zone is taken as UTC. Fraction digits after the sixth are dropped.
    // None for anything else, including out-of-range fields.
    static std::optional<Instant> parseIso8601(QStringView text);

    constexpr qint64 microsecondsSinceEpoch() const { return micros; }
    // Rounded towards the past.
    qint64 millisecondsSinceEpoch() const;
    QDateTime toDateTime() const; // in UTC, milliseconds precision
    QDate utcDate() const;

    // "2026-11-18T10:05:00.000Z"; six fraction digits when the instant carries microseconds.
    QString toIso8601() const;

    constexpr Instant addMicroseconds(qint64 microseconds) const
    {
        return fromMicrosecondsSinceEpoch(micros + microseconds);
    }
    constexpr Instant addSeconds(qint64 seconds) const { return addMicroseconds(seconds * 1000000); }
    constexpr qint64 microsecondsTo(Instant later) const { return later.micros - micros; }

    constexpr auto operator<=>(const Instant &) const = default;

private:
    qint64 micros = 0;
};

inline size_t qHash(Instant instant, size_t seed = 0) noexcept
{
    return qHash(instant.microsecondsSinceEpoch(), seed);
}
