#pragma once

#include "models/deadline.h"
#include "services/deadlines/notification_plan.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <QCoroTask>

#include <optional>

class AppLocalizations;
class LocalNotificationScheduler;
class Preferences;

enum class NotificationPermission { canAsk, granted, needsSettings, provisional, unsupported };

// After saving a deadline: how many reminders this device planned for it, or (web) that
// reminders arrive on the phone where the app is installed instead.
enum class RememberOutcome { none, one, two, web };

struct ReminderTime
{
    int daysBefore = 0;
    QDateTime at; // local time

    bool operator==(const ReminderTime &) const = default;
};

// The reminders of a deadline due on dueDay, as seen at now: 3 and 1 days before at 09:00 local
// time when still ahead; on the due day itself its 09:00 when still ahead; else none.
QList<ReminderTime> reminderTimes(QDate dueDay, const QDateTime &now,
                                  const QTimeZone &zone = QTimeZone::systemTimeZone());

struct ReconcileResult
{
    bool supported = false;
    QHash<QString, QList<PlannedNotification>> planned; // deadline id → its reminders

    int plannedFor(const QString &deadlineId) const;
    RememberOutcome outcomeFor(const QString &deadlineId) const;
};

// What the deadline store asks of reminders. This desktop build schedules none: it reports
// unsupported and only cleans up the plans that an earlier install stored.
class DeadlineReminders
{
public:
    static QString permissionAskedKey(); // "deadline_permission_asked"

    DeadlineReminders(LocalNotificationScheduler &scheduler, NotificationPlan plan, Preferences &preferences);

    // Unknown (none) until the first reconcile, refresh or enable; none again after clearAll.
    std::optional<NotificationPermission> permission() const { return currentPermission; }
    // Whether reminders can be scheduled; always undetermined here.
    std::optional<bool> canSchedule() const { return schedulable; }

    QCoro::Task<ReconcileResult> reconcile(QList<Deadline> deadlines, QDateTime now,
                                           const AppLocalizations *localizations);
    QCoro::Task<NotificationPermission> refreshPermission();
    QCoro::Task<NotificationPermission> enableNotifications();
    QCoro::Task<bool> openNotificationSettings();
    // Removes the stored plans of these deadlines; errors are ignored one by one.
    QCoro::Task<void> clearDocument(QList<QString> deadlineIds);
    // Forgets the permission and removes every stored plan and the asked flag.
    QCoro::Task<void> clearAll();

    NotificationPlan &plan() { return notificationPlan; }

private:
    LocalNotificationScheduler &scheduler;
    NotificationPlan notificationPlan;
    Preferences &preferences;
    std::optional<bool> schedulable;
    std::optional<NotificationPermission> currentPermission;
};
