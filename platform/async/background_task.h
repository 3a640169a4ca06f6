#pragma once

#include <QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <utility>

// How work ends whose owner went away while it waited (forOwner): not a failure. Nothing
// is shown of it and no handler of the owner runs; only an unexpected error the work ended in
// while its owner went away is still reported.
class OwnerGone final : public std::exception
{
public:
    explicit OwnerGone(std::exception_ptr unexpected = {}) : cause(std::move(unexpected)) {}
    const char *what() const noexcept override { return "the owner of the work is gone"; }
    const std::exception_ptr &unexpected() const { return cause; }

private:
    std::exception_ptr cause;
};

// A failure the owner of the work handles itself (a refusal of the server, a lost connection):
// when the owner went while the work waited, it goes with the owner unreported (forOwner).
class ExpectedFailure
{
public:
    virtual ~ExpectedFailure() = default;
};

// What of error is to be reported: error itself, or what an OwnerGone carries (often nothing).
inline std::exception_ptr reportable(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const OwnerGone &gone) {
        return gone.unexpected();
    } catch (...) {
    }
    return error;
}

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
        // Work that ended with its owner goes quietly, unless something unexpected happened.
        if (std::exception_ptr error = reportable(std::current_exception()); error && report)
            report(error);
    }
}

template<typename T>
QCoro::Task<void> dropValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace background_task_detail

// Starts work that nobody awaits: it runs to its end by itself and hands any error to report
// instead of letting it escape into the event loop (OwnerGone ends it without a report).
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
