/*
 * Builds the exceptions the client throws, giving each a short what() text and keeping any further
 * data in fields. Service messages, details and bodies stay out of what() for the auth, REST and
 * function errors, so a handler must read them through the accessors.
 */
#include "platform/supabase/errors.h"

namespace platform::supabase {

namespace {
// For example, "rest", 409 and "23505" give "rest 409 23505"; an empty code leaves a trailing
// space, as in "function 500 ".
std::string describe(const char *part, int status, const QString &code)
{
    return std::string(part) + " " + std::to_string(status) + " " + code.toStdString();
}
} // namespace

// The base class is initialized before the members, so describe reads code before std::move
// empties it.
AuthError::AuthError(Kind kind, int status, QString code, QString message)
    : std::runtime_error(describe("auth", status, code)), errorKind(kind), errorStatus(status),
      errorCode(std::move(code)), errorMessage(std::move(message))
{
}

PostgrestError::PostgrestError(int httpStatus, QString code, QString message, QString details, QString hint)
    : std::runtime_error(describe("rest", httpStatus, code)), status(httpStatus), errorCode(std::move(code)),
      errorMessage(std::move(message)), errorDetails(std::move(details)), errorHint(std::move(hint))
{
}

StorageError::StorageError(QString statusText)
    : std::runtime_error("storage " + statusText.toStdString()), errorStatus(std::move(statusText))
{
}

FunctionsError::FunctionsError(Kind kind, int status, nlohmann::json body)
    : std::runtime_error(describe("function", status, {})), errorKind(kind), errorStatus(status),
      errorBody(std::move(body))
{
}

TimeoutError::TimeoutError(const QString &message) : std::runtime_error(message.toStdString()) {}

TransportError::TransportError(const QString &message) : std::runtime_error(message.toStdString()) {}

ResponseTooLargeError::ResponseTooLargeError(qint64 limit)
    : std::runtime_error("answer longer than " + std::to_string(limit) + " bytes"), byteLimit(limit)
{
}

// The status is not part of what(), only of status().
InvalidResponseError::InvalidResponseError(int status, const QString &message)
    : std::runtime_error(message.toStdString()), httpStatus(status)
{
}

} // namespace platform::supabase
