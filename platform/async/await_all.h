#pragma once

#include <QCoroTask>

#include <QList>

#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

// Awaits every task and then throws the first one's error, if any. Tasks start when they are
// made, so tasks made before the call run side by side; a failure does not cut the others short.
// Values come back in the order of the tasks.
template<typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, QList<T>>> awaitAll(std::vector<QCoro::Task<T>> tasks)
{
    std::exception_ptr failure;
    [[maybe_unused]] std::conditional_t<std::is_void_v<T>, int, QList<T>> values{};
    for (QCoro::Task<T> &task : tasks) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                T value = co_await std::move(task);
                values.append(std::move(value));
            }
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return values;
}

// The same for two tasks of no value.
inline QCoro::Task<void> awaitAll(QCoro::Task<void> first, QCoro::Task<void> second)
{
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(std::move(first));
    tasks.push_back(std::move(second));
    auto both = awaitAll(std::move(tasks));
    co_await std::move(both);
}
