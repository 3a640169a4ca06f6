#pragma once

#include <QThreadPool>

#include <functional>
#include <memory>

// Work for a thread pool that its owner can call off or wait for. Work that fills Qt's
// process-wide state (the font database) must be over before the application object goes: Qt
// ends the process when the font database is asked for after that.
class PoolTask
{
public:
    // Hands the work to the pool at once.
    explicit PoolTask(std::function<void()> work, QThreadPool *pool = QThreadPool::globalInstance());
    // Finishes the work.
    ~PoolTask();
    PoolTask(const PoolTask &) = delete;
    PoolTask &operator=(const PoolTask &) = delete;

    // Calls the work off when the pool has not begun it (it then never runs), otherwise waits
    // until it has ended. True when the work ran.
    bool finish();

private:
    struct State;
    std::shared_ptr<State> state;
};
