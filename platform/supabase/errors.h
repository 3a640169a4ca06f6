#pragma once

#include "platform/diagnostics/throw_site.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace platform::supabase {

// Every part of the client reports failures as its own error type carrying what the service sent.
// None of them carries a token or a code the user typed.

// A failure of the authentication service, or of the local session handling.
class AuthError : public std::runtime_error, public ThrowSite
{
public:
    enum class Kind {
        Api, // the service answered with an error
        RetryableFetch, // no answer, or a gateway status (502, 503, 504)
        SessionMissing, // the client holds no session
        InvalidTokenResponse, // the service answered without a usable session
    };

    AuthError(Kind kind, int status, QString code, QString message);

    Kind kind() const { return errorKind; }
    // HTTP status; 0 when no server answered.
    int status() const { return errorStatus; }
    // The service's error code ("otp_expired", "over_email_send_rate_limit"), empty when absent.
    const QString &code() const { return errorCode; }
    const QString &message() const { return errorMessage; }

private:
    Kind errorKind;
    int errorStatus;
    QString errorCode;
    QString errorMessage;
};

// A refusal of the REST query interface (tables and remote procedures).
class PostgrestError : public std::runtime_error, public ThrowSite
{
public:
    PostgrestError(int httpStatus, QString code, QString message, QString details, QString hint);

    int httpStatus() const { return status; }
    // The database's or the interface's code ("23505", "PGRST301"); the HTTP status as text when
    // the answer named none.
    const QString &code() const { return errorCode; }
    const QString &message() const { return errorMessage; }
    const QString &details() const { return errorDetails; }
    const QString &hint() const { return errorHint; }

private:
    int status;
    QString errorCode;
    QString errorMessage;
    QString errorDetails;
    QString errorHint;
};

// A failure of the storage service. Only its status is kept: that is all anyone reads of it.
class StorageError : public std::runtime_error, public ThrowSite
{
public:
    explicit StorageError(QString statusText);

    // The status the service named ("404", "409"), else the HTTP status; empty when no server
    // answered.
    const QString &statusText() const { return errorStatus; }

private:
    QString errorStatus;
};

// A failure of a server function.
class FunctionsError : public std::runtime_error, public ThrowSite
{
public:
    enum class Kind {
        Fetch, // the request did not reach the function
        Relay, // the service's relay reported the error
        Http, // the function answered with an error status
    };

    FunctionsError(Kind kind, int status, nlohmann::json body);

    Kind kind() const { return errorKind; }
    int status() const { return errorStatus; }
    // The error answer when it was JSON, else null.
    const nlohmann::json &body() const { return errorBody; }

private:
    Kind errorKind;
    int errorStatus;
    nlohmann::json errorBody;
};

// A call that ran out of its time; the request was aborted.
class TimeoutError : public std::runtime_error, public ThrowSite
{
public:
    explicit TimeoutError(const QString &message);
};

// No answer from the server (refused connection, TLS failure, dropped connection) where the part
// has no error kind of its own for it.
class TransportError : public std::runtime_error, public ThrowSite
{
public:
    explicit TransportError(const QString &message);
};

// An answer longer than the call can legitimately receive; the request was aborted while it
// arrived.
class ResponseTooLargeError : public std::runtime_error, public ThrowSite
{
public:
    explicit ResponseTooLargeError(qint64 limit);
    qint64 limit() const { return byteLimit; }

private:
    qint64 byteLimit;
};

// A complete answer with a success status that is not what the interface sends: not JSON, nested
// too deeply, or not of the expected shape.
class InvalidResponseError : public std::runtime_error, public ThrowSite
{
public:
    InvalidResponseError(int status, const QString &message);
    int status() const { return httpStatus; }

private:
    int httpStatus;
};

} // namespace platform::supabase
