#pragma once

#include <QString>

#include <QCoroTask>

// The system's local-notification service. Reminders are not scheduled by this desktop build:
// the channel below is named for the platforms that schedule them and nothing is sent on it here.
class LocalNotificationScheduler
{
public:
    static QString channelName(); // the application's channel prefix + "/notifications"

    virtual ~LocalNotificationScheduler();
    // Cancels every notification this application scheduled; nothing to cancel here.
    virtual QCoro::Task<void> cancelAll();
};
