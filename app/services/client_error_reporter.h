#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <functional>
#include <set>

// One error report: the error's type name and the application's own source locations, never a
// message, file name or user data.
struct ClientErrorReport
{
    QString kind = {};
    QStringList frames = {}; // at most eight
    QString appVersion = {};
    QString platform = {};
    QString locale = {};

    // {"kind", "frames", "app_version", "platform", "locale"} in this order.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ClientErrorReport &) const = default;
};

// A caught error as the hooks pass it on. The stack trace is text in which own source locations
// appear as "app/<path>.cpp:<line>" (or .h); empty: the one the error keeps of where it was thrown
// (ThrowSite), if any.
struct ErrorDetails
{
    std::exception_ptr exception = {};
    QString stackTrace = {};
    QString context = {}; // what was going on, for the log ("beim Laden der Fristen")
};

// The two process-wide hooks for errors nobody else handles. The event handling and code that
// catches an error it cannot handle call frameworkError; work that was started without awaiting
// it and failed calls uncaughtError. UI thread only.
class ErrorHooks
{
public:
    using FrameworkHandler = std::function<void(const ErrorDetails &)>;
    // Answers whether the error was handled.
    using UncaughtHandler = std::function<bool(const ErrorDetails &)>;

    // Starts as presentError.
    static FrameworkHandler &onFrameworkError();
    // Starts empty.
    static UncaughtHandler &onUncaughtError();

    // Hands the error to onFrameworkError (nothing when it is empty).
    static void frameworkError(const ErrorDetails &details);
    // Hands the error to onUncaughtError; presents it when there is none or it answers false.
    static void uncaughtError(const ErrorDetails &details);

    // The default treatment: writes the error's type and context to the log.
    static void presentError(const ErrorDetails &details);
};

// The error's type name without the namespace of the outermost name ("ApiFailure",
// "runtime_error"); empty when it cannot be told.
QString exceptionTypeName(const std::exception_ptr &error);

// The type name as it is sent: "Unknown" unless it is an identifier with optional type arguments
// of 1 to 60 characters in angle brackets; otherwise every character outside letters, digits,
// "_", "<", ">", ",", "." and blank becomes "_", cut to 100 characters.
QString clientErrorKind(const QString &typeName);

// The first eight own source locations in a stack trace, in order.
QStringList clientErrorFrames(const QString &stackTrace);

// "windows", "macos", "linux", ... for the platform this build runs on.
QString runningPlatformName();

// Reports uncaught errors to the backend (reportClientError), at most 20 distinct ones per run.
// Active only when enabled, the version is well formed and the platform is one of "android",
// "ios", "web", "macos" and "windows"; so it never reports on Linux.
class ClientErrorReporter
{
public:
    using Send = std::function<QCoro::Task<void>(ClientErrorReport)>;

    ClientErrorReporter(bool enabled, std::function<QString()> locale, QString platform, Send send,
                        QString appVersion);
    ~ClientErrorReporter(); // gives the hooks back when installed
    ClientErrorReporter(const ClientErrorReporter &) = delete;
    ClientErrorReporter &operator=(const ClientErrorReporter &) = delete;

    // Three dot-separated numbers of 1 to 4 digits, optionally "+" and a 1 to 9 digit build.
    static bool versionOk(const QString &version);
    bool versionOk() const { return versionOk(appVersion); }
    bool isActive() const;

    // When active, takes over both hooks and keeps the previous handlers: the framework hook calls
    // the previous handler first, then reports; the uncaught hook reports first, then calls the
    // previous handler, and always answers "not handled".
    void install();

    // Builds a report and, when there is one, starts send without waiting; its outcome is ignored.
    void report(const std::exception_ptr &error, const QString &stackTrace) noexcept;

    int sentCount() const { return sent; }

private:
    bool enabled;
    std::function<QString()> locale;
    QString platform = {};
    Send send;
    QString appVersion = {};
    std::set<QString> seenKeys;
    int sent = 0;

    bool installed = false;
    ErrorHooks::FrameworkHandler previousFramework;
    ErrorHooks::UncaughtHandler previousUncaught;
};
