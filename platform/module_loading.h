#pragma once

#include <QObject>
#include <QPluginLoader>
#include <QString>

#include <memory>

namespace platform {

// The folder of the library, or program, that holds this code: where the modules it loads on
// demand sit beside it. Empty when it cannot be told.
QString codeFolder();

// The file of the module baseName in that folder (lib<baseName>.so; <baseName>.dll on Windows),
// never looked up along a search path. Empty when the folder cannot be told.
QString moduleBesideCode(const QString &baseName);

// The program's modules are Qt plugins, each with one interface. Loading is two steps, so that
// the library's load (which may take a while) can run on another thread than the one that uses
// the module.

// Loads the plugin at path, an absolute path only, when it declares the interface iid; null with
// the reason when the file is missing, is no Qt plugin, is another kind of module or cannot be
// loaded. Never unloaded: what the module made may run on its code until the process ends. The
// loader lives on the application's thread, whichever thread loaded it.
std::unique_ptr<QPluginLoader> openModule(const QString &path, const char *iid, QString *error);

// The module's one object, made on the calling thread on the first call (the application's
// thread); null with the reason when it cannot be made.
QObject *moduleObject(QPluginLoader &loader, QString *error);

// Both steps at once, answering the module's interface; the loader is kept for the process.
QObject *loadModuleObject(const QString &path, const char *iid, QString *error);

// Keeps a loaded module's loader for the rest of the process (a library is never unloaded while
// what it made may still run) and answers it; null stays null.
QPluginLoader *keepModuleLoader(std::unique_ptr<QPluginLoader> loader);

template<typename Interface>
Interface *loadModule(const QString &path, QString *error)
{
    return qobject_cast<Interface *>(loadModuleObject(path, qobject_interface_iid<Interface *>(), error));
}

} // namespace platform
