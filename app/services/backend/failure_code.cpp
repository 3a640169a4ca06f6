#include "services/backend/failure_code.h"

#include "platform/async/background_task.h"
#include "services/backend/api_failure.h"
#include "services/client_error_reporter.h"

QCoro::Task<std::optional<QString>> failureCodeOf(std::function<QCoro::Task<void>()> step, QString otherCode)
{
    try {
        QCoro::Task<void> running = step();
        co_await std::move(running);
    } catch (const ApiFailure &failure) {
        co_return failure.code();
    } catch (const OwnerGone &) {
        throw; // the work ended with its owner: no failure to tell
    } catch (...) {
        // Told to the person as otherCode; the error itself is unexpected and goes to the hook.
        ErrorHooks::uncaughtError(ErrorDetails{std::current_exception(), QString(), QString()});
        co_return otherCode;
    }
    co_return std::nullopt;
}
