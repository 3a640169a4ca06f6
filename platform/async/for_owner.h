#pragma once

#include "platform/async/background_task.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <type_traits>
#include <utility>

// The one lifetime rule of work that waits, in every layer: the work belongs to an object, and
// when that object is destroyed during a wait, the work ends there. Awaits task for owner and
// answers its result while owner is still there; otherwise the awaiting coroutine ends with
// OwnerGone, so nothing of owner is touched after the wait. startInBackground and kit::launch end
// such work without a message; a failure owner would have handled (an ExpectedFailure) goes with
// it, an unexpected error travels inside the OwnerGone and is still reported. A coroutine that
// catches everything lets OwnerGone through (catch it first and rethrow).
template<typename T>
QCoro::Task<T> forOwner(const QObject *owner, QCoro::Task<T> task)
{
    const QPointer<const QObject> alive(owner);
    std::exception_ptr unexpected;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (alive)
                co_return;
        } else {
            T value = co_await std::move(task);
            if (alive)
                co_return value;
        }
    } catch (const OwnerGone &) {
        if (alive)
            throw;
        unexpected = reportable(std::current_exception());
    } catch (const ExpectedFailure &) {
        if (alive)
            throw;
    } catch (...) {
        if (alive)
            throw;
        unexpected = std::current_exception();
    }
    throw OwnerGone(std::move(unexpected));
}
