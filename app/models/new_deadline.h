#pragma once

#include "models/deadline.h"

#include <QDate>
#include <QString>

#include <optional>

// A request to create a deadline. The due day is a calendar day (calendarDay of a date-time).
struct NewDeadline
{
    QString documentId = {};
    QDate dueDate = {};
    DeadlineKind kind = DeadlineKind::other;
    QString label = {};
    DeadlineSource source = DeadlineSource::manual;
    QString quote = {};
    std::optional<qint64> page = std::nullopt;
    bool remind = true;

    bool operator==(const NewDeadline &) const = default;
};
