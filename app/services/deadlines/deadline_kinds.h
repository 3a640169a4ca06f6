#pragma once

#include "models/deadline_kind.h"

#include <QHashFunctions>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>

enum class DurationUnit { days, weeks, months };

QString durationUnitName(DurationUnit unit);

// A period such as ‹innerhalb von 14 Tagen›, starting at start in the sentence.
struct DurationMatch
{
    int amount = 0;
    DurationUnit unit = DurationUnit::days;
    qsizetype start = 0;
    QString toString() const;
    friend bool operator==(const DurationMatch &, const DurationMatch &) = default;
};

size_t qHash(const DurationMatch &match, size_t seed = 0) noexcept;

// The kind of deadline a sentence sets; never appointment.
DeadlineKind kindOf(QStringView sentence);

// Every period of the sentence in text order.
QList<DurationMatch> durationsIn(QStringView sentence);

// The period pattern, and the period a match of it stands for (none for an amount of 0 or a word
// that is no number).
const QRegularExpression &durationPattern();
std::optional<DurationMatch> durationOf(const QRegularExpressionMatch &match);
