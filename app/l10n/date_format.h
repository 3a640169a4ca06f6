#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>

// The date forms the screens use, named by their skeletons.
enum class DateSkeleton {
    yMMMMd, // month name, day and year: the sheets
    MMMMd, // month name and day: the current year, reminder texts
    yMMMd, // abbreviated month name, day and year: the rows
    yMd, // day, month and year in digits: the duplicate hint and the delete confirmation
};

inline constexpr std::array<DateSkeleton, 4> allDateSkeletons{DateSkeleton::yMMMMd, DateSkeleton::MMMMd,
                                                              DateSkeleton::yMMMd, DateSkeleton::yMd};

// "yMMMMd", "MMMMd", "yMMMd", "yMd"
QString dateSkeletonName(DateSkeleton skeleton);

// The language's pattern for the skeleton in the Gregorian calendar, in the pattern syntax of
// ICU ("d. MMMM y" in German). Unknown languages get the English one.
QString datePattern(const QString &lang, DateSkeleton skeleton);

// The calendar day written in the language: Gregorian in every language (Persian too), with the
// digits of the language's number format (ASCII in Arabic, Extended Arabic-Indic in Persian).
// The day is taken as it is, never moved through a time zone.
QString formatDay(const QString &lang, QDate day, DateSkeleton skeleton);

// The local calendar day of the instant, written as formatDate does.
QString formatLocalDay(const QString &lang, const QDateTime &instant, DateSkeleton skeleton);

// Builds the formatters of the date forms above for the language on a thread of the pool, so that
// the screens find them ready; returns at once.
void prepareDateFormatsInBackground(const QString &lang);

// The time of day in the language's own short time form (24 hours or with a day period), with
// the language's digits.
QString formatTimeOfDay(const QString &lang, QTime time);

// The local day of the instant in the yMd form, a space, then its hours and minutes on the
// 24-hour clock (the Hm form).
QString formatLocalDayAndTime(const QString &lang, const QDateTime &instant);

// The ICU locale id used for the language's dates, such as "fa@calendar=gregorian;numbers=arabext".
QString dateLocaleId(const QString &lang);

// The calendar day in the language's best pattern for an ICU skeleton such as "MMMd", Gregorian,
// with the language's digits.
QString formatDayForSkeleton(const QString &lang, QDate day, const QString &skeleton);
