/*
 * Runs single-shot callbacks on real QTimers or in virtual time that advance() moves on. Both
 * clocks number timers from 1 and keep them by id until they fire or are cancelled.
 */
#include "services/clock.h"

#include <QPointer>
#include <QTimer>

Clock::~Clock() = default;

Clock::TimerId Clock::startTimer(std::chrono::milliseconds delay, const QObject *context,
                                 std::function<void()> callback)
{
    // The timer still fires after context is destroyed; only the callback is skipped. A null
    // context therefore means the callback never runs.
    return schedule(delay, [alive = QPointer<const QObject>(context), callback = std::move(callback)] {
        if (alive)
            callback();
    });
}

SystemClock::SystemClock() = default;
SystemClock::~SystemClock() = default;

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

Clock::TimerId SystemClock::schedule(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const TimerId id = ++lastId;
    auto *timer = new QTimer(&context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &context, [this, id, timer, callback = std::move(callback)] {
        // Removed first, so that cancelTimer() called from the callback finds nothing and cannot
        // delete the timer while its signal is being handled.
        timers.remove(id);
        timer->deleteLater();
        callback();
    });
    timers.insert(id, timer);
    timer->start(delay);
    return id;
}

void SystemClock::cancelTimer(TimerId id)
{
    if (QObject *timer = timers.take(id))
        delete timer;
}

ManualClock::ManualClock(QDateTime start) : current(start.toUTC()) {}

Clock::TimerId ManualClock::schedule(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const TimerId id = ++lastId;
    timers.emplace(id, Pending{current.addMSecs(delay.count()), std::move(callback)});
    return id;
}

void ManualClock::cancelTimer(TimerId id)
{
    timers.erase(id);
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const QDateTime target = current.addMSecs(by.count());
    for (;;) {
        auto next = timers.end();
        // The strict comparison keeps the lowest id among equal due times.
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.due <= target && (next == timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers.end())
            break;
        current = next->second.due;
        std::function<void()> callback = std::move(next->second.callback);
        // Erased before the call because the callback may start or cancel timers; the next round
        // searches afresh.
        timers.erase(next);
        callback();
    }
    current = target;
}
