#include "services/backend/failure_code.h"

#include "services/backend/api_failure.h"

QCoro::Task<std::optional<QString>> failureCodeOf(std::function<QCoro::Task<void>()> step, QString otherCode)
{
    try {
        QCoro::Task<void> running = step();
        co_await std::move(running);
    } catch (const ApiFailure &failure) {
        co_return failure.code();
    } catch (...) {
        co_return otherCode;
    }
    co_return std::nullopt;
}
