#pragma once

#include <QFunctionPointer>
#include <QString>

namespace platform {

// The folder of the library, or program, that holds this code: where the modules it loads on
// demand sit beside it. Empty when it cannot be told.
QString codeFolder();

// The file of the module baseName in that folder (lib<baseName>.so; <baseName>.dll on Windows),
// never looked up along a search path. Empty when the folder cannot be told.
QString moduleBesideCode(const QString &baseName);

// Loads the module at path, an absolute path only, and answers its function symbol; null with
// the reason when the file is missing, cannot be loaded or has no such function. Never unloaded:
// what the module made may run on its code until the process ends.
QFunctionPointer loadModuleFunction(const QString &path, const char *symbol, QString *error);

} // namespace platform
