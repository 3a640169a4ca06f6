/*
 * Supplies a scheduler without effect: cancelAll() completes at once, and channelName() returns a
 * fixed string.
 */
#include "services/deadlines/local_notification_scheduler.h"

QString LocalNotificationScheduler::channelName()
{
    return QStringLiteral("de.quendt.vorlind/notifications");
}

LocalNotificationScheduler::~LocalNotificationScheduler() = default;

QCoro::Task<void> LocalNotificationScheduler::cancelAll()
{
    co_return;
}
