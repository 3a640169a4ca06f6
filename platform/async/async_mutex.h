#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <memory>

// A lock for coroutines, taken first come, first served: co_await lock() waits until every
// earlier locker has let go and answers a guard that lets go when it dies. The lock passes
// straight to the next waiter, which resumes from the event loop so that the one before unwinds
// first. With a context object the next waiter resumes only while that object lives.
class AsyncMutex
{
    struct State
    {
        bool locked = false;
        std::deque<std::coroutine_handle<>> waiting;
        QPointer<QObject> context;
        bool hasContext = false;
    };

public:
    explicit AsyncMutex(QObject *context = nullptr);
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;

    // Holds the lock until it dies or unlock() is called; an empty guard holds nothing.
    class Guard
    {
    public:
        Guard() = default;
        Guard(Guard &&other) noexcept = default;
        Guard &operator=(Guard &&other) noexcept;
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { unlock(); }

        bool ownsLock() const { return state != nullptr; }
        void unlock();

    private:
        friend class AsyncMutex;
        explicit Guard(std::shared_ptr<State> state) : state(std::move(state)) {}
        std::shared_ptr<State> state;
    };

    struct Awaiter
    {
        std::shared_ptr<State> state;

        bool await_ready() noexcept
        {
            if (state->locked)
                return false;
            state->locked = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiting.push_back(waiter); }
        Guard await_resume() noexcept { return Guard(std::move(state)); }
    };

    // co_await lock() answers the Guard.
    Awaiter lock() { return Awaiter{state}; }
    bool isLocked() const { return state->locked; }
    int waiting() const { return int(state->waiting.size()); }

private:
    // Guards keep the state, so one that outlives its mutex still lets go safely.
    std::shared_ptr<State> state = std::make_shared<State>();
};

// The turn of mutex as a task, for work that waits for it through forOwner: a mutex without a
// context resumes a waiter whose owner went, and forOwner ends that work there.
QCoro::Task<AsyncMutex::Guard> turnOf(AsyncMutex &mutex);
