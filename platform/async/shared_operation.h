#pragma once

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// A latch that coroutines await. Opening it resumes every waiter at once, in the order they came;
// later waiters pass straight through. Copies share one latch.
class OneShotLatch
{
public:
    bool isOpen() const { return state->open; }

    void open()
    {
        if (state->open)
            return;
        state->open = true;
        const std::shared_ptr<State> keep = state;
        std::vector<std::coroutine_handle<>> waiters = std::exchange(keep->waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    struct Awaiter
    {
        std::shared_ptr<void> keep;
        bool *open;
        std::vector<std::coroutine_handle<>> *waiters;

        bool await_ready() const noexcept { return *open; }
        void await_suspend(std::coroutine_handle<> waiter) { waiters->push_back(waiter); }
        void await_resume() const noexcept {}
    };

    Awaiter operator co_await() const noexcept { return Awaiter{state, &state->open, &state->waiters}; }

private:
    struct State
    {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

namespace shared_operation_detail {
template<typename T>
struct Outcome
{
    std::optional<T> value;
};
template<>
struct Outcome<void>
{
};
} // namespace shared_operation_detail

// One run of an operation that several callers await: each gets the same result, or the same
// error. The run starts at once and goes on when nobody waits for it any more. Copies share the
// run; a default-made one holds none.
template<typename T>
class SharedOperation
{
public:
    SharedOperation() = default;

    static SharedOperation start(QCoro::Task<T> task)
    {
        SharedOperation shared;
        shared.state = std::make_shared<State>();
        drive(shared.state, std::move(task));
        return shared;
    }

    // A run that has already finished without error (void only).
    static SharedOperation completed() requires std::is_void_v<T>
    {
        SharedOperation shared;
        shared.state = std::make_shared<State>();
        shared.state->latch.open();
        return shared;
    }

    bool isValid() const { return state != nullptr; }
    bool isDone() const { return state && state->latch.isOpen(); }
    bool sameRun(const SharedOperation &other) const { return state == other.state; }

    // The result of the run, once it is there.
    QCoro::Task<T> wait() const { return waitOn(state); }

private:
    struct State
    {
        OneShotLatch latch;
        shared_operation_detail::Outcome<T> outcome;
        std::exception_ptr error;
    };

    static QCoro::Task<void> drive(std::shared_ptr<State> state, QCoro::Task<T> task)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                T value = co_await std::move(task);
                state->outcome.value.emplace(std::move(value));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->latch.open();
    }

    static QCoro::Task<T> waitOn(std::shared_ptr<State> state)
    {
        const OneShotLatch latch = state->latch;
        co_await latch;
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            T value = *state->outcome.value;
            co_return value;
        }
    }

    std::shared_ptr<State> state;
};
