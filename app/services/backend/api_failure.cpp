/*
 * Builds the ApiFailure values: the constructor composes the what() text once, and the named
 * makers pair a fixed code with a status.
 */
#include "services/backend/api_failure.h"

// The text is made from failureCode, since code has been moved from by then.
ApiFailure::ApiFailure(QString code, int status)
    : failureCode(std::move(code)), failureStatus(status),
      whatText(QStringLiteral("ApiFailure(%1, %2)").arg(failureCode).arg(status).toStdString())
{
}

ApiFailure ApiFailure::unauthorized(int status)
{
    return ApiFailure(api_codes::unauthorized, status);
}

ApiFailure ApiFailure::connectionError()
{
    return ApiFailure(api_codes::connectionError, 0);
}

ApiFailure ApiFailure::genericError(int status)
{
    return ApiFailure(api_codes::genericError, status);
}

ApiFailure ApiFailure::registrationUnavailable(int status)
{
    return ApiFailure(api_codes::registrationUnavailable, status);
}
