#pragma once

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>

class SentenceScan;

// A valid calendar date written in a sentence: [start, end) in the sentence.
struct DateMatch
{
    QDate date;
    qsizetype start = 0;
    qsizetype end = 0;
    QString toString() const;
    friend bool operator==(const DateMatch &, const DateMatch &) = default;
};

enum class TriggerType { appointment, deadlineWord, postposition };

// What makes a date a deadline or an appointment: the phrase in front of it (or the clock time
// after it) starting at start in the sentence.
struct Trigger
{
    TriggerType type = TriggerType::deadlineWord;
    qsizetype start = 0;
    QString toString() const;
    friend bool operator==(const Trigger &, const Trigger &) = default;
};

QString triggerTypeName(TriggerType type);

// Every valid date of the sentence in text order (‹12.03.2025›, ‹12. März 2025›, ‹2025-03-12›).
QList<DateMatch> datesIn(QStringView sentence);

// The trigger of a date, or none when the date is not offered. scan is the sentence's scan; when
// it was made for another text a fresh one is used.
std::optional<Trigger> triggerBefore(const QString &sentence, const DateMatch &date, SentenceScan &scan);
std::optional<Trigger> triggerBefore(const QString &sentence, const DateMatch &date);

// The date of the letter from the first 20 lines of its first page (the raw text before the first
// form feed), or none.
std::optional<QDate> letterDate(const QString &firstPage);

// Shared with the exclusion rules: the date pattern and the date a match of it stands for, the
// clock time after a date (‹, 9 bis 11 Uhr›) and the words allowed between a trigger and its date
// (‹den›, a weekday, end of text), as ECMAScript source.
const QRegularExpression &datePattern();
std::optional<QDate> validDate(const QRegularExpressionMatch &match);
const QRegularExpression &clockAfterPattern();
const QString &triggerTail();
