// The program's side of the start-up benchmark: the program's own start (its window, the first
// frame, then the application library), with a library of the benchmark's own that runs the
// program's entry over injected services. Like the program, it links Qt Widgets alone.
//
//   bench_startup_program first-page         until the first page paints (the window's first
//                                            frame, the progress page)
//   bench_startup_program routed-page        until the page the root routes to paints (on this
//                                            fresh start, onboarding)
//   bench_startup_program sample-workspace   as after a person chose "try without an account":
//                                            onboarding done, the sample workspace open; until
//                                            the main screen paints
#include "first_paint.h"

#include "host/app_module.h"
#include "host/first_frame.h"
#include "host/host_window.h"
#include "platform/module_loading.h"

#include <QApplication>

#include <cstring>

int main(int argc, char **argv)
{
    startup_bench::countFromHere();
    const bool firstPage = argc < 2 || std::strcmp(argv[1], "first-page") == 0;
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Vorlind"));
    const QString module = appModulePath(QStringLiteral("bench_startup_module"));

    HostWindow window;
    QObject *library = nullptr;
    startup_bench::FirstPaint paint([&](QWidget *w) {
        if (firstPage)
            return w == window.childContent()
                   || (window.childContent() && window.childContent()->isAncestorOf(w));
        // Until the root view replaces the first frame, the library may still be loading.
        if (!window.childContent() || qobject_cast<FirstFramePage *>(window.childContent()))
            return false;
        // The library's object, which the window made when it loaded it.
        if (!library)
            library = platform::loadModuleObject(module, VorlindAppModuleInterface_iid, nullptr);
        bool counts = false;
        return library
               && QMetaObject::invokeMethod(library, "counts", Q_RETURN_ARG(bool, counts),
                                            Q_ARG(QWidget *, &window), Q_ARG(QWidget *, w))
               && counts;
    });
    application.installEventFilter(&paint);
    QObject::connect(&window, &HostWindow::startFailed, &application, [] { QCoreApplication::exit(1); });
    startAfterFirstFrame(window, module, QApplication::arguments().mid(1));
    return QApplication::exec();
}
