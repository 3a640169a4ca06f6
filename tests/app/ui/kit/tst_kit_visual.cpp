// How the kit's pieces look in either direction: chevrons, menus, scroll bars, icon buttons.
#include "ui/kit/chevron.h"
#include "ui/kit/menu.h"
#include "ui/kit/widgets.h"
#include "ui/theme.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the rectangle are close to the colour.
int pixelsNear(const QImage &image, const QRect &rect, QColor colour, int tolerance = 40)
{
    int count = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance))
                ++count;
    return count;
}

QImage grabbed(QWidget *widget)
{
    QImage image = widget->grab().toImage();
    image.setDevicePixelRatio(1);
    return image.scaled(widget->size());
}

} // namespace

class TestKitVisual : public QObject
{
    Q_OBJECT
private slots:
    void destructiveMenuEntriesAreRed()
    {
        QWidget window;
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OvraMenu menu(&window);
        QAction *rename = menu.addAction(QStringLiteral("Umbenennen"));
        QAction *remove = menu.addAction(QStringLiteral("Löschen"));
        OvraMenu::markDestructive(remove);
        QVERIFY(OvraMenu::isDestructive(remove));
        QVERIFY(!OvraMenu::isDestructive(rename));
        QCOMPARE(menu.itemOption(remove).palette.color(QPalette::ButtonText), OvraColors::danger);
        QCOMPARE(menu.itemOption(rename).palette.color(QPalette::ButtonText), OvraColors::ink);

        menu.popup(window.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QImage image = grabbed(&menu);
        image.save("/tmp/vg/menu.png");
        QVERIFY(pixelsNear(image, menu.actionGeometry(remove), OvraColors::danger) > 10);
        QCOMPARE(pixelsNear(image, menu.actionGeometry(rename), OvraColors::danger), 0);
        QVERIFY(pixelsNear(image, menu.actionGeometry(rename), OvraColors::ink) > 10);
        // The entry under the pointer keeps its ink.
        menu.setActiveAction(rename);
        const QImage active = grabbed(&menu);
        active.save("/tmp/vg/menu2.png");
        QVERIFY(pixelsNear(active, menu.actionGeometry(rename), OvraColors::ink) > 10);
        menu.hide();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    TestKitVisual test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kit_visual.moc"
