/*
 * Finds, checks and loads Qt plugins that lie beside the program's own code. A path passes through
 * openModule, which compares the declared interface before loading; the loader is then kept for
 * the life of the process, and its root object is handed out. Failures return null, with the
 * reason in the optional error text.
 */
#include "platform/module_loading.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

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

std::unique_ptr<QPluginLoader> openModule(const QString &path, const char *iid, QString *error)
{
    const auto fail = [error](QString reason) -> std::unique_ptr<QPluginLoader> {
        if (error)
            *error = std::move(reason);
        return nullptr;
    };
    // An absolute path only, so nothing along the library search path can stand in for it.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return fail(QStringLiteral("the module has no absolute path: %1").arg(path));
    // Checked apart from loading, so that a missing file gets its own message and is not reported
    // as something other than a plugin.
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("no such file: %1").arg(path));
    auto loader = std::make_unique<QPluginLoader>(path);
    // The plugin's metadata is read from the file, before anything of it runs.
    const QString declared = loader->metaData().value(QLatin1String("IID")).toString();
    if (declared.isEmpty())
        return fail(QStringLiteral("%1 is not a Qt plugin").arg(path));
    if (declared != QLatin1String(iid))
        return fail(
            QStringLiteral("%1 is a module of %2, not of %3").arg(path, declared, QLatin1String(iid)));
    // Loading runs the library's static initialisers, so it comes after the interface check.
    if (!loader->load())
        return fail(loader->errorString());
    // The loader belongs to the thread that created it, and only that thread may push it to
    // another. Moving it here ties it to the application's thread rather than to a worker that may
    // end.
    if (QCoreApplication *application = QCoreApplication::instance();
        application && loader->thread() != application->thread())
        loader->moveToThread(application->thread());
    return loader;
}

QObject *moduleObject(QPluginLoader &loader, QString *error)
{
    // Creates the plugin's root object on the first call; later calls give the same one.
    QObject *object = loader.instance();
    if (!object && error)
        *error = loader.errorString();
    return object;
}

QObject *loadModuleObject(const QString &path, const char *iid, QString *error)
{
    // When opening fails, error already holds the reason and null passes straight through. The
    // loader is kept even if the object then cannot be made.
    QPluginLoader *loader = keepModuleLoader(openModule(path, iid, error));
    return loader ? moduleObject(*loader, error) : nullptr;
}

QPluginLoader *keepModuleLoader(std::unique_ptr<QPluginLoader> loader)
{
    if (!loader)
        return nullptr;
    // Never destroyed, so the loaders stay reachable (not lost memory) until the process ends.
    static QMutex *guard = new QMutex;
    static QList<QPluginLoader *> *kept = new QList<QPluginLoader *>;
    QMutexLocker lock(guard);
    kept->append(loader.release());
    // Read while the lock is held, or another thread's append could make its loader the last one.
    return kept->constLast();
}

} // namespace platform

#ifndef Q_OS_WIN
#include <dlfcn.h>

namespace platform {

QString codeFolder()
{
    // Any function names the file it came from.
    Dl_info info{};
    // dladdr answers 0 on failure, unlike most C calls.
    if (dladdr(reinterpret_cast<const void *>(&codeFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace platform
#endif
