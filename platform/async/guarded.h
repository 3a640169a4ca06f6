#pragma once

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>

// Awaits body and hands any error it throws to translate, which throws what the caller is to see
// instead (it must throw). The frame every operation at a boundary shares: one try, one place
// that decides what an error becomes. The error is translated outside the handler, where a
// coroutine may do anything.
template<typename T, typename Translate>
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

// The same frame for a stream: makes it with open once it is listened to, passes its items on,
// and hands any error of open or of the stream to translate. Leaving early destroys the stream.
template<typename T, typename Open, typename Translate>
QCoro::AsyncGenerator<T> guardedStream(Open open, Translate translate)
{
    std::exception_ptr failure;
    try {
        QCoro::AsyncGenerator<T> items = open();
        auto it = co_await items.begin();
        while (it != items.end()) {
            co_yield *it;
            co_await ++it;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        translate(failure);
}
