/*
 * Turns a Built value into the absolute path that the build hands over as a string literal macro,
 * so a test that starts or loads an artifact needs to know the enum value alone.
 */
#include "support/built_paths.h"

// The paths are absolute, so they are compiled into this source alone: in every test's compile
// they would keep ccache from serving another clone.
QString builtPath(Built what)
{
    // There is no default branch, so a compiler that checks switches over enums can point at a
    // Built value added without its path.
    switch (what) {
    case Built::devServer:
        return QStringLiteral(VORLIND_DEVSERVER_PATH);
    case Built::gallery:
        return QStringLiteral(VORLIND_GALLERY_PATH);
    case Built::printModule:
        return QStringLiteral(VORLIND_PRINT_MODULE);
    case Built::printModuleEarlier:
        return QStringLiteral(VORLIND_PRINT_MODULE_EARLIER);
    case Built::appLibrary:
        return QStringLiteral(VORLIND_APP_LIBRARY);
    case Built::appModuleWhole:
        return QStringLiteral(VORLIND_FIXTURE_MODULE_WHOLE);
    case Built::appModuleNotAPlugin:
        return QStringLiteral(VORLIND_FIXTURE_MODULE_NOT_A_PLUGIN);
    case Built::appModuleNoEntry:
        return QStringLiteral(VORLIND_FIXTURE_MODULE_NO_ENTRY);
    case Built::appModuleSlowLoad:
        return QStringLiteral(VORLIND_FIXTURE_MODULE_SLOW_LOAD);
    case Built::startupPathModule:
        return QStringLiteral(VORLIND_STARTUP_PATH_MODULE);
    case Built::screenProbe:
        return QStringLiteral(VORLIND_SCREEN_PROBE);
    case Built::buildDir:
        return QStringLiteral(VORLIND_BUILD_DIR);
    case Built::cmakeCommand:
        return QStringLiteral(VORLIND_CMAKE_COMMAND);
    }
    // Reached by a value outside the enumerators; the caller then gets a null string.
    return {};
}
