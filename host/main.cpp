#include "host/app_module.h"
#include "host/host_window.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include "host/win/win_host.h"
#endif

// The program links Qt Widgets alone: it paints its first frame, then loads the application.
int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    winhost::attachConsole();
    const winhost::ComApartment com;
#endif
    QApplication application(argc, argv);
    // The organisation names the settings' and data's folders (else Qt's "Unknown Organization").
    application.setOrganizationName(QStringLiteral("Vorlind"));
    application.setApplicationName(QStringLiteral("Vorlind"));
    // The desktop finds the installed entry's name and icon by it (vorlind.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("vorlind"));

    HostWindow window;
    window.setPlacementStore(settingsPlacementStore());
    QObject::connect(&window, &HostWindow::startFailed, &application,
                     [&application] { application.exit(1); });
    startAfterFirstFrame(window, appModulePath(QStringLiteral("vorlind-app")),
                         commandLineArguments(QApplication::arguments()));
    return QApplication::exec();
}
