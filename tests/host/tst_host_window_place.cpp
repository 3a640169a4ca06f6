// The window's place between starts, on the screens of a desktop: a 2560x1600 screen at scale 2
// (1280x800 logical) and a 1920x1080 one beside it, at scale 1. The offscreen platform frames
// a window with 2 pixels on each side.
#include "host/host_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>

// Lets an optional rectangle be a column of test data.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// Keeps the place in memory where the program would keep it between starts. Both functions of
// store() hold this, so the object must not move and must outlive the windows that use it.
struct MemoryPlace
{
    std::optional<QRect> saved;
    WindowPlacementStore store()
    {
        return {[this] { return saved; }, [this](const QRect &r) { saved = r; }};
    }
};

} // namespace

class TestHostWindowPlace : public QObject
{
    Q_OBJECT
private slots:
    void theDesktop()
    {
        QScreen *laptop = nullptr;
        QScreen *beside = nullptr;
        // A screen not named "laptop" lands in beside. If one of the two is missing, its pointer
        // stays null and the check below fails.
        for (QScreen *screen : QGuiApplication::screens())
            (screen->name() == u"laptop" ? laptop : beside) = screen;
        QVERIFY(laptop && beside);
        QCOMPARE(laptop->availableGeometry(), QRect(0, 0, 1280, 800));
        QCOMPARE(laptop->devicePixelRatio(), 2.0);
        QCOMPARE(beside->availableGeometry(), QRect(1280, 0, 1920, 1080));
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("placed");
        // The area starts at y = 32 and is 768 high: a panel takes the top of an 800-pixel screen.
        const QList<QRect> laptop{QRect(0, 32, 1280, 768)};
        const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        // The frame takes 1 pixel left and right, so the width shrinks to 1280 - 2 = 1278 and x
        // becomes 1. The top frame edge is pushed down to 32, which puts the content at 32 + 30 =
        // 62. The height of 720 fits into 768 - 31 = 737 and stays.
        QTest::newRow("first start at scale 2, frame and panel")
            << QRect(10, 10, 1280, 720) << laptop << QMargins(1, 30, 1, 1) << QRect(1, 62, 1278, 720);
        QTest::newRow("kept where it fits")
            << QRect(300, 200, 1000, 700) << two << QMargins() << QRect(300, 200, 1000, 700);
        // The wanted rectangle covers all of the first screen and 1030 x 1024 of the second. It
        // goes to the first and is cut to that screen's size.
        QTest::newRow("larger than its screen")
            << QRect(-50, -50, 3000, 2000) << two << QMargins() << QRect(0, 0, 1920, 1080);
        // Moved, not shrunk: 1920 - 1280 = 640, while y stays at 10.
        QTest::newRow("off the right edge")
            << QRect(1000, 10, 1280, 720) << two.mid(0, 1) << QMargins() << QRect(640, 10, 1280, 720);
        QTest::newRow("on the second screen")
            << QRect(2000, 100, 800, 600) << two << QMargins() << QRect(2000, 100, 800, 600);
        // It touches no remaining screen, so it is brought to the nearest place inside: 1920 - 800
        // = 1120, with y and size kept.
        QTest::newRow("on a screen unplugged since")
            << QRect(3300, 100, 800, 600) << two.mid(0, 1) << QMargins() << QRect(1120, 100, 800, 600);
        // With no area to fit into, the wanted rectangle comes back unchanged.
        QTest::newRow("no screen") << QRect(10, 10, 1280, 720) << QList<QRect>() << QMargins()
                                   << QRect(10, 10, 1280, 720);
    }

    void placement()
    {
        QFETCH(QRect, wanted);
        QFETCH(QList<QRect>, areas);
        QFETCH(QMargins, frame);
        QFETCH(QRect, placed);
        QCOMPARE(placeWindow(wanted, areas, frame), placed);
    }

    // The window as the program opens it: the first time at its initial place, pushed onto the
    // screen; then where it was left.
    void opensWhereItWasLeft_data()
    {
        QTest::addColumn<std::optional<QRect>>("saved");
        QTest::addColumn<QRect>("opened");
        // The frame's 2 pixels on each side leave 1280 - 4 = 1276 of the width and put x at 2. The
        // height of 720 fits as it is.
        QTest::newRow("first start on the scale-2 screen")
            << std::optional<QRect>() << QRect(2, 10, 1276, 720);
        QTest::newRow("left on the second screen")
            << std::optional<QRect>(QRect(1500, 100, 900, 700)) << QRect(1500, 100, 900, 700);
        // Cut to the screen less its frame: 1920 - 4 = 1916 by 1080 - 4 = 1076, starting at 1280 +
        // 2 = 1282 and 2.
        QTest::newRow("left larger than the second screen")
            << std::optional<QRect>(QRect(1300, 0, 2500, 1500)) << QRect(1282, 2, 1916, 1076);
        // Onto the primary screen, whole.
        QTest::newRow("left on a screen unplugged since")
            << std::optional<QRect>(QRect(9000, 200, 800, 700)) << QRect();
    }

    void opensWhereItWasLeft()
    {
        QFETCH(std::optional<QRect>, saved);
        QFETCH(QRect, opened);
        MemoryPlace place{saved};
        {
            HostWindow window;
            window.setPlacementStore(place.store());
            window.setChildContent(new QWidget);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // A null rectangle marks the row without a fixed position. There the size must be 800
            // x 700 and the frame whole on the primary screen; the position is then taken from the
            // window, so the checks below work for this row too.
            if (opened.isNull()) {
                opened =
                    QRect(QGuiApplication::primaryScreen()->availableGeometry().topLeft(), QSize(800, 700));
                QTRY_VERIFY(
                    QGuiApplication::primaryScreen()->availableGeometry().contains(window.frameGeometry()));
                opened.moveTopLeft(window.geometry().topLeft());
            }
            QTRY_COMPARE(window.geometry(), opened);
            QVERIFY(window.screen()->availableGeometry().contains(window.frameGeometry()));
            // Moved and sized by the person, then closed: the next start opens there.
            window.setGeometry(opened.adjusted(20, 30, -40, -10));
            // Waits until the new geometry has taken effect, since the place saved at the close is
            // the one the window has then.
            QTRY_COMPARE(window.geometry(), opened.adjusted(20, 30, -40, -10));
            window.close();
        }
        QCOMPARE(place.saved, std::optional<QRect>(opened.adjusted(20, 30, -40, -10)));
        // A second window with the same store plays the next start of the program.
        HostWindow again;
        again.setPlacementStore(place.store());
        again.setChildContent(new QWidget);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTRY_COMPARE(again.geometry(), opened.adjusted(20, 30, -40, -10));
    }

    // Closed maximised: it keeps the place it had as a normal window.
    void maximisedKeepsItsNormalPlace()
    {
        MemoryPlace place{QRect(100, 100, 900, 700)};
        HostWindow window;
        window.setPlacementStore(place.store());
        window.setChildContent(new QWidget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        window.close();
        QVERIFY(place.saved);
        // Offscreen, Qt's normal geometry of a maximised window is off by the frame's width.
        QCOMPARE(place.saved->size(), QSize(900, 700));
        // Two pixels of frame in each direction add up to a distance of 4 at the most.
        QVERIFY((place.saved->topLeft() - QPoint(100, 100)).manhattanLength() <= 4);
    }
};

// The offscreen platform with the two screens, written before Qt starts.
int main(int argc, char **argv)
{
    // Removed from disk when main returns, so the file is there for as long as the application
    // lives.
    QTemporaryFile config;
    if (!config.open())
        return 2;
    // Both screens have their top edge at y = 0. A DPI of 96 over a base of 96 adds no scaling, so
    // dpr alone sets the scale.
    const auto screen = [](const char *name, int x, int width, int height, double dpr) {
        return QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("x"), x},
                           {QStringLiteral("y"), 0},
                           {QStringLiteral("width"), width},
                           {QStringLiteral("height"), height},
                           {QStringLiteral("logicalDpi"), 96},
                           {QStringLiteral("logicalBaseDpi"), 96},
                           {QStringLiteral("dpr"), dpr}};
    };
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"),
                                            QJsonArray{screen("laptop", 0, 1280, 800, 2.0),
                                                       screen("beside", 1280, 1920, 1080, 1.0)}}})
                     .toJson());
    // The platform plugin opens the file by its name, so the text must have left this object's
    // buffer first.
    config.flush();
    // Qt reads this variable while the application object is built, so it has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication application(argc, argv);
    TestHostWindowPlace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_window_place.moc"
