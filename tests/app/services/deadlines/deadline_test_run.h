#pragma once

#include "models/errors.h"
#include "services/backend/api_failure.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>

// Follows a task that the test does not await: whether it ended, its value or its ApiFailure.
// The run lives on the test's stack but the task may end later, from the event loop of another
// test: follow() writes through `self`, which the run clears when it goes.
template<typename T>
struct TaskRun
{
    bool done = false;
    std::optional<ApiFailure> failure;
    std::optional<QString> refusedArgument; // name of an ArgumentError
    bool otherError = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::shared_ptr<TaskRun *> self = std::make_shared<TaskRun *>(this);

    TaskRun() = default;
    TaskRun(const TaskRun &) = delete;
    TaskRun &operator=(const TaskRun &) = delete;
    ~TaskRun() { *self = nullptr; }
};

template<typename T>
QCoro::Task<void> follow(QCoro::Task<T> task, TaskRun<T> *run)
{
    // Taken before the task first waits.
    const std::shared_ptr<TaskRun<T> *> target = run->self;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if (*target)
                (*target)->value = true;
        } else {
            T value = co_await task;
            if (*target)
                (*target)->value = std::move(value);
        }
    } catch (const ApiFailure &failure) {
        if (*target)
            (*target)->failure = failure;
    } catch (const ArgumentError &error) {
        if (*target)
            (*target)->refusedArgument = error.name();
    } catch (...) {
        if (*target)
            (*target)->otherError = true;
    }
    if (*target)
        (*target)->done = true;
}
