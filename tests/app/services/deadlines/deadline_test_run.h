#pragma once

#include "models/errors.h"
#include "services/backend/api_failure.h"

#include <QCoroTask>

#include <optional>
#include <type_traits>

// Follows a task that the test does not await: whether it ended, its value or its ApiFailure.
template <typename T>
struct TaskRun
{
    bool done = false;
    std::optional<ApiFailure> failure;
    std::optional<QString> refusedArgument; // name of an ArgumentError
    bool otherError = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

template <typename T>
QCoro::Task<void> follow(QCoro::Task<T> task, TaskRun<T> *run)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            run->value = true;
        } else {
            run->value = co_await task;
        }
    } catch (const ApiFailure &failure) {
        run->failure = failure;
    } catch (const ArgumentError &error) {
        run->refusedArgument = error.name();
    } catch (...) {
        run->otherError = true;
    }
    run->done = true;
}
