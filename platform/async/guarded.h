#pragma once

#include <QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>

// Awaits body and hands any error it throws to translate, which throws what the caller is to see
// instead (it must throw). The frame every operation at a boundary shares: one try, one place
// that decides what an error becomes. The error is translated outside the handler, where a
// coroutine may do anything.
template <typename T, typename Translate>
QCoro::Task<T> guarded(QCoro::Task<T> body, Translate translate)
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(body);
            co_return;
        } else {
            T value = co_await std::move(body);
            co_return value;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    translate(failure);
    std::terminate(); // translate returned instead of throwing
}
