/*
 * Runs a function on a thread pool while its owner can still call it off or wait for it. One mutex
 * guards the flags, so either the start or the call-off comes first.
 */
#include "host/pool_task.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QWaitCondition>

struct PoolTask::State
{
    std::function<void()> work;
    QMutex mutex;
    QWaitCondition ended;
    bool started = false;
    bool calledOff = false;
    bool done = false;
};

PoolTask::PoolTask(std::function<void()> work, QThreadPool *pool) : state(std::make_shared<State>())
{
    state->work = std::move(work);
    // The pool owns the runnable; the state outlives whichever of the two ends last.
    pool->start(QRunnable::create([state = state] {
        {
            QMutexLocker lock(&state->mutex);
            if (state->calledOff)
                return;
            state->started = true;
        }
        // Runs unlocked, so finish() can take the mutex and wait meanwhile.
        state->work();
        QMutexLocker lock(&state->mutex);
        state->done = true;
        state->ended.wakeAll();
    }));
}

PoolTask::~PoolTask()
{
    finish();
}

bool PoolTask::finish()
{
    QMutexLocker lock(&state->mutex);
    if (!state->started) {
        state->calledOff = true;
        return false;
    }
    // The loop guards against wakeups without done; once done is set, finish() returns at once.
    while (!state->done)
        state->ended.wait(&state->mutex);
    return true;
}
