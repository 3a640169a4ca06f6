/*
 * Turns the errors of the auth, database, storage and function clients into ApiFailure, a code
 * with a status. rethrowAsApiFailure is the way in for a captured exception: it throws it again,
 * lets the catch clauses sort it by type and throws what the matching mapper returns. The mappers
 * keep no state and test one condition after the other, so the first match wins and moving a test
 * can change the result.
 */
#include "services/backend/supabase_backend_failures.h"

#include "models/errors.h"
#include "platform/async/background_task.h"

using namespace platform::supabase;

namespace {

// The whole text has to be a number: 404 gives 404, while PGRST116 and an empty text give 0.
int leadingInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

ApiFailure mapAuthFailure(const AuthError &error)
{
    const int status = error.status();
    const QString &code = error.code();
    // These kinds may come without a status; the 0 then becomes 401.
    if (error.kind() == AuthError::Kind::InvalidTokenResponse
        || error.kind() == AuthError::Kind::SessionMissing)
        return ApiFailure(QString(api_codes::unauthorized), status == 0 ? 401 : status);
    // Status 0 falls on the side of the connection, while a 503 is put down to the provider.
    if (error.kind() == AuthError::Kind::RetryableFetch)
        return status < 500 ? ApiFailure::connectionError()
                            : ApiFailure(QString(api_codes::providerUnavailable), status);
    // Tested before the status, so a mistyped code answered with 401 does not read as an ended
    // session.
    if (code == QLatin1String("otp_expired") || code == QLatin1String("invalid_otp")
        || code == QLatin1String("validation_failed"))
        return ApiFailure(QString(api_codes::invalidVerificationCode), status);
    // over_email_send_rate_limit, for example, counts as a rate limit whatever status came with
    // it.
    if (status == 429 || (code.startsWith(QLatin1String("over_")) && code.endsWith(QLatin1String("_limit"))))
        return ApiFailure(QString(api_codes::rateLimited), 429);
    if (code == QLatin1String("email_address_invalid"))
        return ApiFailure(QString(api_codes::invalidEmail), status);
    if (code == QLatin1String("signup_disabled") || code == QLatin1String("otp_disabled"))
        return ApiFailure(QString(api_codes::registrationUnavailable), status);
    if (code == QLatin1String("captcha_failed"))
        return ApiFailure(QString(api_codes::captchaFailed), status);
    // The code decides as well as the status: bad_jwt with 403 still becomes 401.
    if (status == 401 || code == QLatin1String("session_not_found") || code == QLatin1String("bad_jwt"))
        return ApiFailure::unauthorized(401);
    if (status > 499 || code == QLatin1String("email_provider_disabled")
        || code == QLatin1String("email_address_not_authorized"))
        return ApiFailure(QString(api_codes::providerUnavailable), status);
    if (status == 0 && code.isEmpty())
        return ApiFailure::connectionError();
    return ApiFailure::genericError(status);
}

ApiFailure mapDatabaseFailure(const PostgrestError &error)
{
    const QString &code = error.code();
    // PostgREST numbers its JWT errors from PGRST300 on, which this prefix takes together.
    if (code == QLatin1String("401") || code.startsWith(QLatin1String("PGRST30")))
        return ApiFailure::unauthorized(401);
    // PostgreSQL reports 22P02 for text it cannot read as the wanted type. A malformed uuid does
    // this, and no document can have such an id.
    if (code == QLatin1String("22P02") || error.message().contains(QLatin1String("22P02")))
        return ApiFailure(QString(api_codes::documentNotFound), 404);
    const int n = leadingInteger(code);
    return n < 500 ? ApiFailure::genericError(n) : ApiFailure(QString(api_codes::providerUnavailable), n);
}

ApiFailure mapStorageFailure(const StorageError &error)
{
    const int status = leadingInteger(error.statusText());
    switch (status) {
    case 401:
    case 403:
        return ApiFailure::unauthorized(status);
    case 404:
        return ApiFailure(QString(api_codes::documentNotFound), 404);
    case 413:
        return ApiFailure(QString(api_codes::fileTooLarge), 413);
    case 415:
        return ApiFailure(QString(api_codes::unsupportedFile), 415);
    // 0 also stands for a status text that is not a number, see leadingInteger.
    case 0:
        return ApiFailure::connectionError();
    default:
        return status >= 500 ? ApiFailure(QString(api_codes::providerUnavailable), status)
                             : ApiFailure::genericError(status);
    }
}

ApiFailure mapFunctionFailure(const FunctionsError &error)
{
    if (error.kind() == FunctionsError::Kind::Fetch)
        return ApiFailure::connectionError();
    const nlohmann::json &body = error.body();
    // The function's own error text becomes the code and goes before the status: an error of
    // "quota" with 429 gives quota, not rateLimited.
    if (body.is_object() && body.contains("error") && body["error"].is_string()
        && !body["error"].get<std::string>().empty())
        return ApiFailure(QString::fromStdString(body["error"].get<std::string>()), error.status());
    if (error.kind() == FunctionsError::Kind::Relay)
        return ApiFailure(QString(api_codes::providerUnavailable), error.status());
    if (error.status() == 401)
        return ApiFailure::unauthorized(401);
    if (error.status() == 429)
        return ApiFailure(QString(api_codes::rateLimited), 429);
    if (error.status() < 500)
        return ApiFailure::genericError(error.status());
    return ApiFailure(QString(api_codes::providerUnavailable), error.status());
}

void rethrowAsApiFailure(std::exception_ptr error, const DatabaseHook &hook)
{
    try {
        // error must hold an exception; rethrowing an empty pointer is undefined. What one handler
        // throws is not caught by the handlers beside it, so each mapped failure leaves the
        // function.
        std::rethrow_exception(error);
    } catch (const ApiFailure &) {
        throw;
    } catch (const FunctionsError &failure) {
        throw mapFunctionFailure(failure);
    } catch (const AuthError &failure) {
        throw mapAuthFailure(failure);
    } catch (const PostgrestError &failure) {
        if (hook) {
            if (std::optional<ApiFailure> mapped = hook(failure))
                throw *mapped;
        }
        throw mapDatabaseFailure(failure);
    } catch (const StorageError &failure) {
        throw mapStorageFailure(failure);
    } catch (const ResponseTooLargeError &) {
        throw ApiFailure(QString(api_codes::responseTooLarge), 0);
    } catch (const InvalidResponseError &failure) {
        throw ApiFailure::genericError(failure.status());
    } catch (const TypeError &) {
        // A row of the wrong shape: the server's fault, answered with a success status.
        throw ApiFailure::genericError(200);
    } catch (const ArgumentError &) {
        throw;
    } catch (const OwnerGone &) {
        throw; // the work ended with its owner: no failure of the connection
    } catch (...) {
        // Exceptions without a handler above end here, those of nlohmann::json included.
        throw ApiFailure::connectionError();
    }
}
