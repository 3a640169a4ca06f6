/*
 * Works out when reminders of a deadline would fall due, and answers the deadline store's calls on
 * a build that schedules none. The permission calls and reconcile touch no storage: they set the
 * in-memory state and report unsupported, which outcomeFor turns into web. Only clearDocument and
 * clearAll change stored data, and they log failed removals instead of passing them on.
 */
#include "services/deadlines/deadline_reminders.h"

#include "services/deadlines/deadline_calendar.h"
#include "services/deadlines/local_notification_scheduler.h"
#include "services/preferences.h"
#include "services/logging.h"

#include <QSet>

QList<ReminderTime> reminderTimes(QDate dueDay, const QDateTime &now, const QTimeZone &zone)
{
    QList<ReminderTime> times;
    for (const int daysBefore : {3, 1}) {
        // Due 10 June and seen on 8 June at noon, the reminder of 7 June is past and only that of
        // 9 June at 09:00 is kept. One that falls exactly at now is dropped too.
        const std::optional<QDateTime> at = localDeadlineReminder(dueDay, daysBefore, 9, 0, zone);
        if (at && *at > now)
            times << ReminderTime{daysBefore, *at};
    }
    if (!times.isEmpty())
        return times;
    // The day is taken in zone, since now may carry another time zone and lie on another date
    // there.
    const QDate today = now.toTimeZone(zone).date();
    if (dueDay < today)
        return {};
    // Due today: its morning, when that is still ahead.
    const std::optional<QDateTime> at = localDeadlineReminder(today, 0, 9, 0, zone);
    if (at && *at > now)
        return {ReminderTime{0, *at}};
    return {};
}

int ReconcileResult::plannedFor(const QString &deadlineId) const
{
    // An unknown id yields an empty list and so counts as 0.
    return int(planned.value(deadlineId).size());
}

RememberOutcome ReconcileResult::outcomeFor(const QString &deadlineId) const
{
    // Tested before the count, so the default result of reconcile gives web for every id instead
    // of none.
    if (!supported)
        return RememberOutcome::web;
    const int count = plannedFor(deadlineId);
    return count >= 2 ? RememberOutcome::two : count == 1 ? RememberOutcome::one : RememberOutcome::none;
}

QString DeadlineReminders::permissionAskedKey()
{
    // clearAll removes the flag under this exact text; a changed key would leave a flag stored
    // under the old one behind.
    return QStringLiteral("deadline_permission_asked");
}

DeadlineReminders::DeadlineReminders(LocalNotificationScheduler &scheduler, NotificationPlan plan,
                                     Preferences &preferences)
    : scheduler(scheduler), notificationPlan(std::move(plan)), preferences(preferences)
{
}

// Every operation below finishes before it returns, so they never interleave.

QCoro::Task<ReconcileResult> DeadlineReminders::reconcile(QList<Deadline>, QDateTime,
                                                          const AppLocalizations *)
{
    schedulable.reset();
    currentPermission = NotificationPermission::unsupported;
    co_return ReconcileResult{};
}

QCoro::Task<NotificationPermission> DeadlineReminders::refreshPermission()
{
    schedulable.reset();
    currentPermission = NotificationPermission::unsupported;
    co_return NotificationPermission::unsupported;
}

QCoro::Task<NotificationPermission> DeadlineReminders::enableNotifications()
{
    currentPermission = NotificationPermission::unsupported;
    co_return NotificationPermission::unsupported;
}

QCoro::Task<bool> DeadlineReminders::openNotificationSettings()
{
    co_return false;
}

QCoro::Task<void> DeadlineReminders::clearDocument(QList<QString> deadlineIds)
{
    try {
        notificationPlan.read(); // no scheduled notification to cancel on this device
    } catch (const std::exception &) {
        // the read only stands where a device would cancel; nothing depends on it
    }
    // An id listed twice is removed once. The set has no fixed order, so removals must not depend
    // on one another.
    const QSet<QString> distinct(deadlineIds.cbegin(), deadlineIds.cend());
    for (const QString &id : distinct) {
        // The try sits inside the loop so that one failed removal does not keep the remaining ids
        // from their turn.
        try {
            notificationPlan.remove(id);
        } catch (const std::exception &) {
            qCDebug(servicesLog) << "a deadline's notification plan was not removed";
        }
    }
    co_return;
}

QCoro::Task<void> DeadlineReminders::clearAll()
{
    schedulable.reset();
    currentPermission.reset();
    try {
        notificationPlan.removeAll();
    } catch (const std::exception &) {
        qCDebug(servicesLog) << "the notification plans were not removed";
    }
    // A try of its own: the flag is removed even when removing the plans has thrown.
    try {
        preferences.remove(permissionAskedKey());
    } catch (const std::exception &) {
        qCDebug(servicesLog) << "the note of the asked notification permission was not removed";
    }
    co_return;
}
