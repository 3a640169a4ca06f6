#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QByteArray>
#include <QIcon>

namespace winhost {

// Attaches to the console of the parent process; without one, opens a console only when a
// debugger is present.
void attachConsole();

// Opens a new console and routes standard output and standard error to it.
void createConsole();

// COM for a single-threaded apartment on this thread, for the life of the object.
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
};

// Dark or light title bar after the user's app mode ("AppsUseLightTheme").
void applyTitleBarTheme(void *hwnd);

// The program's icon (resource 101) for the window.
QIcon programIcon();

// Follows a change of the app mode while the program runs.
void handleThemeMessage(const QByteArray &eventType, void *message);

} // namespace winhost

#endif
