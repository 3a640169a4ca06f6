#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace stand_in {

// How long a test waits for one task before it fails: a task that moves tens of MiB over HTTPS
// takes over ten seconds on a loaded 2-core machine, and a regression that never finishes still
// fails within the test program's time limit (tests/CMakeLists.txt), with this file and line.
inline constexpr std::chrono::milliseconds awaitTimeout{60'000};

// Leaves the test function once a time-out has been reported as a failure.
struct AwaitTimedOut : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

namespace detail {

template<typename T>
struct AwaitState
{
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

// Takes its state by shared pointer and its task by value: after a time-out the caller has
// returned, and the task may still resume later.
template<typename T>
QCoro::Task<void> drive(std::shared_ptr<AwaitState<T>> state, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace(true);
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    state->loop.quit();
}

} // namespace detail

// Runs a task to its end in a test and returns its value or rethrows its exception.
// QCoro::waitFor never returns when the awaited task throws after it has suspended, so the
// exception is caught inside a coroutine and rethrown here. A task that does not finish within
// the time-out fails the test with the caller's file and line.
template<typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = awaitTimeout,
        std::source_location where = std::source_location::current())
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    detail::drive(state, std::move(task));
    if (!state->finished) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &state->loop, &QEventLoop::quit);
        timer.start(timeout);
        state->loop.exec();
    }
    if (!state->finished) {
        const QByteArray message =
            "the awaited task did not finish within " + QByteArray::number(qint64(timeout.count())) + " ms";
        QTest::qFail(message.constData(), where.file_name(), int(where.line()));
        throw AwaitTimedOut(message.toStdString());
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace stand_in
