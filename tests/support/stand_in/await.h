#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace stand_in {

// Runs a task to its end in a test. QCoro::waitFor never returns when the awaited task throws
// after it has suspended, so the exception is caught inside a coroutine and rethrown here.
template <typename T> T await(QCoro::Task<T> task)
{
    std::exception_ptr error;
    std::optional<T> value;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void> task)
{
    std::exception_ptr error;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
}

} // namespace stand_in
