#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One running operation that several callers await: each caller of result() gets the same value
// or the same exception. The operation runs to its end even when nobody awaits it any more.
template <typename T> class SharedTask
{
public:
    SharedTask() = default;

    static SharedTask start(QCoro::Task<T> task)
    {
        SharedTask shared;
        shared.state = std::make_shared<State>();
        drive(shared.state, std::move(task));
        return shared;
    }

    bool isValid() const { return bool(state); }
    bool isDone() const { return state && state->done; }

    QCoro::Task<T> result() const
    {
        const std::shared_ptr<State> held = state;
        Awaiter awaiter{held};
        co_await awaiter;
        if (held->error)
            std::rethrow_exception(held->error);
        T value = *held->value;
        co_return value;
    }

private:
    struct State
    {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    // Detached: the returned task is dropped and the coroutine frees itself when it ends.
    static QCoro::Task<void> drive(std::shared_ptr<State> state, QCoro::Task<T> task)
    {
        try {
            T value = co_await std::move(task);
            state->value.emplace(std::move(value));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(state->waiters);
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> state;
};
