#pragma once

#include "host/host_window.h"

#include <QString>
#include <QtPlugin>

#include <optional>

// The program window is drawn by the program itself; the application (its screens, services and
// the libraries they need) is a library of its own that the program loads once its first frame
// is on screen. The library hands the window its entry and its channel handlers.
struct AppModule
{
    HostWindow::Channels channels;
    HostWindow::Entry entry;
};

// The application library is a Qt plugin whose one object has this interface.
class AppModuleInterface
{
public:
    virtual ~AppModuleInterface() = default;
    virtual AppModule appModule() = 0;
};

#define VorlindAppModuleInterface_iid "org.vorlind.AppModule/1"
Q_DECLARE_INTERFACE(AppModuleInterface, VorlindAppModuleInterface_iid)

// The library's file: beside the program, never looked up along a search path.
QString appModulePath(const QString &baseName);

// Loads the library at path and reads its module; nullopt with the reason when it cannot.
// A loaded library stays loaded for the life of the process.
std::optional<AppModule> loadAppModule(const QString &path, QString *error);

// Shows the first frame in the window and loads the library at path on a thread of its own
// meanwhile; once the frame is painted (or after fallback, if the window is never painted, say
// minimised) and the library is loaded, reads its module and starts its entry in the window with
// the arguments, on the window's thread, which never waits for the load. A library that cannot
// be loaded ends like an entry that fails: the window sends startFailed().
void startAfterFirstFrame(HostWindow &window, const QString &path, QStringList arguments,
                          std::chrono::milliseconds fallback = std::chrono::milliseconds(1000));
