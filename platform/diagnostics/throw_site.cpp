#include "platform/diagnostics/throw_site.h"

#include <QDir>
#include <QStringList>

#if defined(VORLIND_HAS_LIBBACKTRACE) && __has_include(<backtrace.h>)
#include <backtrace.h>
#define VORLIND_READS_LINE_TABLES 1
#endif

namespace {

// Where the build found the sources, as the compiler wrote them into the line tables: the
// application's own files lie below <source>/app, its headers are also reached through the
// layers' folders <build>/app/layers/<layer>/, and relative names are relative to the build
// folder, where Ninja runs the compiler.
#ifndef VORLIND_SOURCE_DIR
#define VORLIND_SOURCE_DIR ""
#endif
#ifndef VORLIND_BINARY_DIR
#define VORLIND_BINARY_DIR ""
#endif

// "app/ui/x.cpp" for one of the application's own files, else empty.
QString ownPath(const char *file)
{
    static const QString source = QDir::cleanPath(QString::fromUtf8(VORLIND_SOURCE_DIR));
    static const QString build = QDir::cleanPath(QString::fromUtf8(VORLIND_BINARY_DIR));
    if (!file || !*file || source.isEmpty())
        return {};
    QString path = QString::fromUtf8(file);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path)) {
        // Mapped names: app/... from the source folder, app/layers/<layer>/... from the build's.
        const QString mapped = QDir::cleanPath(path);
        if (mapped.startsWith(QStringLiteral("app/layers/"))) {
            const qsizetype folder = mapped.indexOf(QLatin1Char('/'), 11);
            return folder > 0 ? QStringLiteral("app/") + mapped.mid(folder + 1) : QString();
        }
        if (mapped.startsWith(QStringLiteral("app/")))
            return mapped;
        path = build + QLatin1Char('/') + path;
    }
    path = QDir::cleanPath(path);
    const QString ownRoot = source + QStringLiteral("/app/");
    if (path.startsWith(ownRoot))
        return path.mid(source.size() + 1);
    const QString layers = build + QStringLiteral("/app/layers/");
    if (path.startsWith(layers)) {
        const qsizetype folder = path.indexOf(QLatin1Char('/'), layers.size());
        if (folder > 0)
            return QStringLiteral("app/") + path.mid(folder + 1);
    }
    return {};
}

#ifdef VORLIND_READS_LINE_TABLES
void ignoreError(void *, const char *, int) {}

backtrace_state *lineTables()
{
    // Read on first use, then kept: libbacktrace holds one state per process.
    static backtrace_state *state = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
    return state;
}

struct Collected
{
    QStringList locations;
    int limit = 0;
};

int collect(void *data, std::uintptr_t, const char *file, int line, const char *)
{
    auto *collected = static_cast<Collected *>(data);
    if (line <= 0)
        return 0;
    const QString path = ownPath(file);
    if (!path.isEmpty())
        collected->locations.append(path + QLatin1Char(':') + QString::number(line));
    return collected->locations.size() >= collected->limit ? 1 : 0;
}
#endif

} // namespace

QString ownSourceLocations(const std::uintptr_t *calls, int count, int limit)
{
#ifdef VORLIND_READS_LINE_TABLES
    backtrace_state *state = lineTables();
    if (!state || limit <= 0)
        return {};
    Collected collected;
    collected.limit = limit;
    // Each call yields its inlined frames first, innermost first.
    for (int i = 0; i < count && collected.locations.size() < limit; ++i)
        backtrace_pcinfo(state, calls[i], collect, ignoreError, &collected);
    return collected.locations.join(QLatin1Char('\n'));
#else
    Q_UNUSED(calls);
    Q_UNUSED(count);
    Q_UNUSED(limit);
    return {};
#endif
}

QString ThrowSite::ownLocations() const
{
    return ownSourceLocations(calls.data(), count);
}

QString throwSiteLocations(const std::exception_ptr &error) noexcept
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const ThrowSite &site) {
        try {
            return site.ownLocations();
        } catch (...) {
            // the report goes without the locations
        }
    } catch (...) {
        // the report goes without the locations
    }
    return {};
}
