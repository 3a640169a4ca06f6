// The references of the start-up benchmark, linking Qt Widgets alone: a bare Qt Widgets window
// that does nothing before its first frame, and (with "label-list") a window with one label and a
// list of 20 rows in the program's base face, which pays what any first text pays (Qt's font
// database, one face, text layout) and counts at the list's first paint.
//
//   bench_startup_bare WIDTH HEIGHT [label-list]
#include "first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    startup_bench::countFromHere();
    QApplication application(argc, argv);
    const bool labelAndList = argc >= 4 && std::strcmp(argv[3], "label-list") == 0;
    QWidget window;
    if (argc >= 3)
        window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    QListView *list = nullptr;
    if (labelAndList) {
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(15);
        application.setFont(font);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Dokumente"), &window));
        QStringList rows;
        for (int i = 1; i <= 20; ++i)
            rows << QStringLiteral("Brief %1 über die Nebenkostenabrechnung").arg(i);
        list = new QListView(&window);
        list->setModel(new QStringListModel(rows, list));
        layout->addWidget(list);
    }
    startup_bench::FirstPaint paint(
        [&window, list](QWidget *w) { return list ? w == list->viewport() : w == &window; });
    application.installEventFilter(&paint);
    window.show();
    return QApplication::exec();
}
