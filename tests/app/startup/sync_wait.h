/*
 * Lets plain test code wait for a coroutine by turning the Qt event loop until it has finished.
 */
#pragma once

#include <QCoreApplication>
#include <QCoroTask>

#include <exception>
#include <optional>

// Runs a task to its end in a test, passing on what it throws.
template<typename T>
T syncWait(QCoro::Task<T> task)
{
    std::exception_ptr error;
    // std::optional cannot hold void, so a bool takes the place of the result for such tasks.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    bool done = false;
    // The coroutine reaches its captures through this closure, so the lambda has to stay a named
    // local that outlives the run.
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<void> running = runner();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
