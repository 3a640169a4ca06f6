#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

// The current time and single-shot timers, injected so that tests run timers in virtual time.
class Clock
{
public:
    using TimerId = quint64;

    virtual ~Clock();
    // The current time in UTC.
    virtual QDateTime now() const = 0;
    // Runs callback once after delay on the UI thread, unless cancelled first or context was
    // destroyed before (as QTimer::singleShot with a context). Ids are never 0.
    TimerId startTimer(std::chrono::milliseconds delay, const QObject *context,
                       std::function<void()> callback);
    // The same for a callback that touches no object that may go first.
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> callback)
    {
        return schedule(delay, std::move(callback));
    }
    // Nothing for an id that has fired or was cancelled already.
    virtual void cancelTimer(TimerId id) = 0;

protected:
    virtual TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

// The system clock with QTimer.
class SystemClock final : public Clock
{
public:
    SystemClock();
    ~SystemClock() override;
    QDateTime now() const override;
    void cancelTimer(TimerId id) override;

protected:
    TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;

private:
    QObject context; // owns the timers; they die with the clock
    QHash<TimerId, QObject *> timers;
    TimerId lastId = 0;
};

// Virtual time for tests: nothing fires until advance() moves the time past a timer's due time.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start);
    QDateTime now() const override { return current; }
    void cancelTimer(TimerId id) override;

    // Moves the time forward, firing due timers in due order (equal times in start order), each
    // with now() at its due time. Timers started by a callback fire too when they fall due.
    void advance(std::chrono::milliseconds by);
    int pendingTimers() const { return int(timers.size()); }

protected:
    TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;

private:
    struct Pending
    {
        QDateTime due;
        std::function<void()> callback;
    };
    QDateTime current;
    std::map<TimerId, Pending> timers; // ids rise with start order
    TimerId lastId = 0;
};
