#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

class Preferences;

// One reminder notification planned for a deadline.
struct PlannedNotification
{
    int slot = 0;
    QDateTime at; // local time of the notification
    int id = 0; // the notification's identifier
    QString body;

    // Needs "slot" and "id" integers, "at" a date-time text and "body" a text; else none.
    static std::optional<PlannedNotification> fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const; // "at" in UTC ISO-8601
    // "PlannedNotification(#<id> slot <slot> <time> \"<body>\")"
    QString toString() const;

    // The same instant counts as the same time, whatever the zone.
    bool operator==(const PlannedNotification &other) const;
};

size_t qHash(const PlannedNotification &notification, size_t seed = 0);

// The reminders planned for one deadline.
struct PlanEntry
{
    QDate dueDate;
    QList<PlannedNotification> plannedSlots; // "slots" in storage; the name is taken by Qt

    // Needs "due_date" a yyyy-mm-dd day and "slots" an array of valid notifications; else none.
    static std::optional<PlanEntry> fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const PlanEntry &other) const = default;
};

size_t qHash(const PlanEntry &entry, size_t seed = 0);

// The stored plans under "deadline_plan." + deadline id. This build writes none; it reads what an
// earlier install left and removes it.
class NotificationPlan
{
public:
    static QString keyPrefix(); // "deadline_plan."

    explicit NotificationPlan(Preferences &preferences);

    // Deadline id → plan; entries that are not valid plans are skipped.
    QHash<QString, PlanEntry> read() const;
    bool remove(const QString &deadlineId);
    void removeAll();

private:
    Preferences &preferences;
};
