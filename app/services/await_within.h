#pragma once

#include "platform/async/shared_operation.h"
#include "services/clock.h"

#include <QCoroTask>

#include <chrono>

namespace shared_operation_detail {
inline QCoro::Task<void> openWhenDone(SharedOperation<void> watched, OneShotLatch latch)
{
    try {
        co_await watched.wait();
    } catch (...) {
        // the operation's own awaiter meets its failure; this only waits for its end
    }
    latch.open();
}
} // namespace shared_operation_detail

// Waits for a run at most limit on the clock: true when it ended in time (its error, if any, is
// thrown here), false on a time-out (the run goes on by itself).
inline QCoro::Task<bool> awaitWithin(Clock &clock, SharedOperation<void> run, std::chrono::milliseconds limit)
{
    if (run.isDone()) {
        co_await run.wait();
        co_return true;
    }
    OneShotLatch latch;
    const Clock::TimerId timer = clock.startTimer(limit, [latch]() mutable { latch.open(); });
    shared_operation_detail::openWhenDone(run, latch);
    co_await latch;
    if (!run.isDone())
        co_return false;
    clock.cancelTimer(timer);
    co_await run.wait();
    co_return true;
}
