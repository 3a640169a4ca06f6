// The reference of the start-up benchmark: a bare Qt Widgets window that does nothing before its
// first frame. It links Qt Widgets alone.
//
//   bench_startup_bare WIDTH HEIGHT
#include "first_paint.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    if (argc >= 3)
        window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    startup_bench::FirstPaint paint([&window](QWidget *w) { return w == &window; });
    application.installEventFilter(&paint);
    window.show();
    return QApplication::exec();
}
