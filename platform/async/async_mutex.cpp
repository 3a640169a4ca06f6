#include "platform/async/async_mutex.h"

#include <QCoreApplication>
#include <QMetaObject>

AsyncMutex::AsyncMutex(QObject *context)
{
    state->context = context;
    state->hasContext = context != nullptr;
}

AsyncMutex::Guard &AsyncMutex::Guard::operator=(Guard &&other) noexcept
{
    if (this != &other) {
        unlock();
        state = std::move(other.state);
    }
    return *this;
}

void AsyncMutex::Guard::unlock()
{
    const std::shared_ptr<State> held = std::move(state);
    if (!held)
        return;
    if (held->waiting.empty()) {
        held->locked = false;
        return;
    }
    // The lock stays taken: it belongs to the next waiter from here on.
    const std::coroutine_handle<> next = held->waiting.front();
    held->waiting.pop_front();
    QObject *context = held->hasContext ? held->context.data() : QCoreApplication::instance();
    if (!context)
        return; // the owner is gone: nobody may resume into it
    QMetaObject::invokeMethod(
        context, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<AsyncMutex::Guard> turnOf(AsyncMutex &mutex)
{
    co_return co_await mutex.lock();
}
