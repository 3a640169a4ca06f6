#include "platform/module_loading.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QtGlobal>

namespace platform {

QString moduleBesideCode(const QString &baseName)
{
    const QString folder = codeFolder();
    if (folder.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    return QDir(folder).filePath(baseName + QStringLiteral(".dll"));
#else
    return QDir(folder).filePath(QStringLiteral("lib") + baseName + QStringLiteral(".so"));
#endif
}

QFunctionPointer loadModuleFunction(const QString &path, const char *symbol, QString *error)
{
    const auto fail = [error](QString reason) -> QFunctionPointer {
        if (error)
            *error = std::move(reason);
        return nullptr;
    };
    // An absolute path only, so nothing along the library search path can stand in for it.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return fail(QStringLiteral("the module has no absolute path: %1").arg(path));
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("no such file: %1").arg(path));
    // Stays loaded: a QLibrary unloads only when asked to.
    QLibrary library(path);
    if (!library.load())
        return fail(library.errorString());
    const QFunctionPointer function = library.resolve(symbol);
    if (!function)
        return fail(QStringLiteral("%1 has no function %2").arg(path, QLatin1String(symbol)));
    return function;
}

} // namespace platform

#ifndef Q_OS_WIN
#include <dlfcn.h>

namespace platform {

QString codeFolder()
{
    // Any function names the file it came from.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&codeFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace platform
#endif
