#include "app/main.h"
#include "host/host_window.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include "host/win/win_host.h"
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    winhost::attachConsole();
    const winhost::ComApartment com;
#endif
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Vorlind"));

    HostWindow window;
    QObject::connect(&window, &HostWindow::startFailed, &application, [&application] {
        application.exit(1);
    });
    window.start(commandLineArguments(QApplication::arguments()), appMain);
    return QApplication::exec();
}
