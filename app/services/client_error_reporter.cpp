/*
 * Turns a caught exception into a short report and hands it to an injected send function. Errors
 * arrive through two process-wide hooks, whose handlers install() wraps; report() then reduces the
 * exception to a type name and source locations, drops repeats and starts the send. The hooks are
 * shared by the whole process and the destructor puts back the handlers found at install, so of
 * two installed reporters the later one has to go first.
 */
#include "services/client_error_reporter.h"

#include "services/ascii_digits.h"

#include "platform/diagnostics/throw_site.h"
#include "services/logging.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace {

constexpr int maxReports = 20;
constexpr int maxFrames = 8;

QString demangled(const char *name)
{
#if defined(__GNUC__) || defined(__clang__)
    // The demangler allocates its result with malloc, so it is copied and released with free. On a
    // non-zero status the mangled name is returned, so a name is never lost.
    int status = 0;
    char *plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && plain) {
        const QString result = QString::fromUtf8(plain);
        std::free(plain);
        return result;
    }
    return QString::fromUtf8(name);
#else
    // Here typeid names are readable but may begin with the kind of type: "struct ApiFailure"
    // becomes "ApiFailure". Only the leading word goes; those inside type arguments stay.
    QString result = QString::fromUtf8(name);
    for (const char *prefix : {"class ", "struct ", "enum ", "union "})
        if (result.startsWith(QLatin1String(prefix)))
            return result.mid(int(qstrlen(prefix)));
    return result;
#endif
}

// "std::runtime_error" -> "runtime_error"; qualifiers inside type arguments stay.
QString withoutOuterNamespace(const QString &name)
{
    // For "a::Box<b::Item>" the "::" at depth 0 moves start to 3, the one inside the angle
    // brackets is skipped at depth 1, and "Box<b::Item>" is left.
    int depth = 0;
    int start = 0;
    for (int i = 0; i + 1 < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'<')
            ++depth;
        else if (c == u'>')
            --depth;
        else if (depth == 0 && c == u':' && name.at(i + 1) == u':')
            start = i + 2;
    }
    return name.mid(start);
}

// Both parameters are taken by value because report() returns without awaiting: they live in the
// coroutine's frame until send has finished.
QCoro::Task<void> sendQuietly(ClientErrorReporter::Send send, ClientErrorReport report)
{
    try {
        co_await send(std::move(report));
    } catch (...) {
        // A failed report is dropped; reporting it would only report again.
    }
}

} // namespace

nlohmann::ordered_json ClientErrorReport::toJson() const
{
    nlohmann::ordered_json json;
    json["kind"] = kind.toStdString();
    // Set explicitly so that a report without frames carries an empty array; an entry left unset
    // would be null.
    json["frames"] = nlohmann::ordered_json::array();
    for (const QString &frame : frames)
        json["frames"].push_back(frame.toStdString());
    json["app_version"] = appVersion.toStdString();
    json["platform"] = platform.toStdString();
    json["locale"] = locale.toStdString();
    return json;
}

ErrorHooks::FrameworkHandler &ErrorHooks::onFrameworkError()
{
    static FrameworkHandler handler = &ErrorHooks::presentError;
    return handler;
}

ErrorHooks::UncaughtHandler &ErrorHooks::onUncaughtError()
{
    static UncaughtHandler handler;
    return handler;
}

void ErrorHooks::frameworkError(const ErrorDetails &details)
{
    // Calls a copy, so a handler that replaces the hook while it runs does not destroy the
    // function being executed.
    if (const FrameworkHandler handler = onFrameworkError())
        handler(details);
}

void ErrorHooks::uncaughtError(const ErrorDetails &details)
{
    const UncaughtHandler handler = onUncaughtError();
    if (!handler || !handler(details))
        presentError(details);
}

void ErrorHooks::presentError(const ErrorDetails &details)
{
    QString what;
    // Rethrowing is the only way to reach the message behind an exception_ptr. A null pointer must
    // not be rethrown, hence the check.
    try {
        if (details.exception)
            std::rethrow_exception(details.exception);
    } catch (const std::exception &error) {
        what = QString::fromLocal8Bit(error.what());
    } catch (...) {
        // no message to add: the type name says what it was
    }
    qCWarning(servicesLog).noquote() << "Unhandled error" << exceptionTypeName(details.exception)
                                     << details.context << what;
}

QString exceptionTypeName(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        // typeid on the caught reference gives the dynamic type, so a std::runtime_error yields
        // "runtime_error" and not "exception".
        return withoutOuterNamespace(demangled(typeid(caught).name()));
    } catch (...) {
#if defined(__GNUC__) || defined(__clang__)
        // Reaches types outside std::exception, such as a thrown int. It has to be asked inside
        // the handler; where the ABI call is not available the name stays empty.
        if (const std::type_info *type = abi::__cxa_current_exception_type())
            return withoutOuterNamespace(demangled(type->name()));
#endif
    }
    return {};
}

QString clientErrorKind(const QString &typeName)
{
    // Ends in \z because $ would also accept a trailing newline. "Box<int>" passes, while an empty
    // name or one with a colon gives "Unknown". The $ and ? allowed here are replaced below:
    // "Foo$1" is sent as "Foo_1".
    static const QRegularExpression identifier(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(<[A-Za-z0-9_$<>?, ]{1,60}>)?\\z"));
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_<>,. ]"));
    if (!identifier.match(typeName).hasMatch())
        return QStringLiteral("Unknown");
    QString kind = typeName;
    kind.replace(outside, QStringLiteral("_"));
    return kind.left(100);
}

QStringList clientErrorFrames(const QString &stackTrace)
{
    // The lookbehind refuses "myapp/x.cpp:1", and the lookahead refuses a seven-digit line number
    // instead of cutting it. Directories before "app/" are left out:
    // "/home/x/app/services/a.cpp:12" gives "app/services/a.cpp:12".
    static const QRegularExpression location(
        QStringLiteral("(?<![A-Za-z0-9_.-])app/[A-Za-z0-9_/]{1,150}\\.(?:cpp|h):[0-9]{1,6}(?![0-9])"));
    QString text = stackTrace;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList frames;
    auto matches = location.globalMatch(text);
    while (matches.hasNext() && frames.size() < maxFrames)
        frames.append(matches.next().captured(0));
    return frames;
}

QString runningPlatformName()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_WASM)
    return QStringLiteral("web");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

ClientErrorReporter::ClientErrorReporter(bool enabled, std::function<QString()> locale, QString platform,
                                         Send send, QString appVersion)
    : enabled(enabled), locale(std::move(locale)), platform(std::move(platform)), send(std::move(send)),
      appVersion(std::move(appVersion))
{
}

ClientErrorReporter::~ClientErrorReporter()
{
    // The installed handlers capture this, so they must leave the hooks before the object does.
    if (installed) {
        ErrorHooks::onFrameworkError() = previousFramework;
        ErrorHooks::onUncaughtError() = previousUncaught;
    }
}

// Three numbers of one to four digits with dots between them, then perhaps + and a build number
// of one to nine digits.
bool ClientErrorReporter::versionOk(const QString &version)
{
    const QStringView text(version);
    qsizetype at = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != u'.')
                return false;
            ++at;
        }
        at = asciiDigitRun(text, at, 1, 4);
        if (at < 0)
            return false;
    }
    if (at < text.size() && text[at] == u'+')
        at = asciiDigitRun(text, at + 1, 1, 9);
    // In "1.2.3+45" the parts end at 5, the build runs from 6 to 8, and 8 is the size. A failed
    // build run leaves a negative position, which never equals the size, so it needs no check of
    // its own.
    return at == text.size();
}

// Asked by install() and again by report(), so calling report() directly on an inactive reporter
// does nothing either.
bool ClientErrorReporter::isActive() const
{
    static const QStringList platforms{QStringLiteral("android"), QStringLiteral("ios"),
                                       QStringLiteral("web"), QStringLiteral("macos"),
                                       QStringLiteral("windows")};
    return enabled && versionOk() && platforms.contains(platform);
}

void ClientErrorReporter::install()
{
    // A second install would save the handlers set below as the previous ones, and they would then
    // call themselves without end.
    if (!isActive() || installed)
        return;
    installed = true;
    previousFramework = ErrorHooks::onFrameworkError();
    previousUncaught = ErrorHooks::onUncaughtError();
    ErrorHooks::onFrameworkError() = [this](const ErrorDetails &details) {
        if (previousFramework)
            previousFramework(details);
        report(details.exception, details.stackTrace);
    };
    ErrorHooks::onUncaughtError() = [this](const ErrorDetails &details) {
        report(details.exception, details.stackTrace);
        if (previousUncaught)
            previousUncaught(details);
        // The previous handler's answer is dropped; false makes ErrorHooks::uncaughtError() still
        // write the error to the log.
        return false;
    };
}

void ClientErrorReporter::report(const std::exception_ptr &error, const QString &stackTrace) noexcept
{
    try {
        if (!isActive() || sent >= maxReports)
            return;
        ClientErrorReport report;
        report.kind = clientErrorKind(exceptionTypeName(error));
        // The hooks' callers have no stack of their own: the error's type keeps where it was thrown.
        report.frames = clientErrorFrames(stackTrace.isEmpty() ? throwSiteLocations(error) : stackTrace);
        // Neither a kind nor a frame can contain "|", so different reports cannot share a key. The
        // same kind with other frames counts as new.
        const QString key = report.kind + QLatin1Char('|') + report.frames.join(QLatin1Char('|'));
        if (!seenKeys.insert(key).second)
            return;
        // Counts reports started, not delivered: a send that fails later still uses one of the 20.
        ++sent;
        report.appVersion = appVersion;
        report.platform = platform;
        report.locale = locale ? locale() : QString();
        if (send)
            sendQuietly(send, std::move(report)); // not awaited
    } catch (...) {
        // Reporting must never add an error of its own.
    }
}
