#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

// Calendar days are QDate values: a day, never converted through a time zone. They travel as
// ISO-8601 date text such as "2026-12-12".

// The day that dateTime shows in its own time zone (the local current time gives today's local
// date, a UTC date-time its UTC date).
QDate calendarDay(const QDateTime &dateTime);

// Year padded to four digits, month and day to two, joined by hyphens.
QString formatCalendarDay(QDate day);

// Reads the day from the first ten characters ("yyyy-mm-dd"; anything may follow, so a full
// date-time gives its date). Throws FormatError "Kein Kalendertag" when the text does not start
// so and "Ungültiger Kalendertag" for a date that does not exist (such as 2027-02-29).
QDate parseCalendarDay(QStringView text);
