#pragma once

#include <QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <utility>

namespace background_task_detail {
inline std::atomic<int> &runningCount()
{
    static std::atomic<int> count{0};
    return count;
}

// Counts one background task for as long as its body runs.
struct Running
{
    Running() { ++runningCount(); }
    ~Running() { --runningCount(); }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
};

inline QCoro::Task<void> runCatching(QCoro::Task<void> task, std::function<void(std::exception_ptr)> report)
{
    const Running running;
    try {
        co_await std::move(task);
    } catch (...) {
        if (report)
            report(std::current_exception());
    }
}

template<typename T>
QCoro::Task<void> dropValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace background_task_detail

// Starts work that nobody awaits: it runs to its end by itself and hands any error to report
// instead of letting it escape into the event loop.
inline void startInBackground(QCoro::Task<void> task, std::function<void(std::exception_ptr)> report)
{
    background_task_detail::runCatching(std::move(task), std::move(report));
}

template<typename T>
void startInBackground(QCoro::Task<T> task, std::function<void(std::exception_ptr)> report)
{
    startInBackground(background_task_detail::dropValue(std::move(task)), std::move(report));
}

// Background tasks of the whole process that have not ended yet. A task that never ends keeps
// its objects alive for good; tests wait for the count to drop back before they finish.
inline int backgroundTasksRunning()
{
    return background_task_detail::runningCount().load();
}
