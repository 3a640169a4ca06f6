#pragma once

#include <QDateTime>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

class Clock;
class LocalNotificationScheduler;
class Preferences;

// A reminder of one document kept on the device by an earlier version of the app.
struct DocumentReminder
{
    QString title;
    QDateTime day; // the reminded day, UTC midnight
    QDateTime at; // local time of the notification
    int id = 0;

    // Needs "title" a text and "day", "at" and "id" integers (milliseconds since the epoch for
    // the times); else none.
    static std::optional<DocumentReminder> fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const DocumentReminder &other) const;
};

// The legacy per-document reminders under "deadline_reminder." + document id. This build
// schedules none: it reads them so that they can be saved as deadlines, and removes them.
class ReminderService
{
public:
    static QString keyPrefix(); // "deadline_reminder."

    ReminderService(LocalNotificationScheduler &scheduler, Clock &clock, Preferences &preferences);

    // Nothing to start here: no reminder can be tapped.
    QCoro::Task<void> start(std::function<void(QString documentId)> openDocument);
    // None for no entry or an entry that is not a valid reminder, and on any read error.
    std::optional<DocumentReminder> find(const QString &documentId) const;
    // Whether the entry is gone.
    bool remove(const QString &documentId);
    // Stops at the first error.
    void removeAll();

private:
    LocalNotificationScheduler &scheduler;
    Clock &clock;
    Preferences &preferences;
};
