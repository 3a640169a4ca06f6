#pragma once
#include <QString>

// What the build made that tests start or load, by absolute path.
enum class Built {
    devServer,
    gallery,
    printModule,
    printModuleEarlier,
    appLibrary,
    appModuleWhole,
    appModuleNotAPlugin,
    appModuleNoEntry,
    appModuleSlowLoad,
    startupPathModule,
    screenProbe,
    buildDir,
    cmakeCommand,
};

QString builtPath(Built what);
