// The kit's focus ring over every colour of the palette a control or its ground can have (the
// theme is light only): painted on that colour, one of its tones reaches 3:1 by the relative
// luminance of WCAG 2, so the ring is seen on the navy band, on white and on a filled button
// alike. The ring is two bands, ink outside and amber inside, as the add button's.
#include "support/contrast.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/theme.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

using contrast_ratio::contrast;

// The ring painted on a 48 px square of the colour; the pixels of its two bands on the middle
// of the left side (the outer band at 1 px in, the inner at 3 px).
struct Painted
{
    QRgb outer;
    QRgb inner;
};

Painted paintOn(const QColor &ground)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    kit::paintFocusRing(painter, QRectF(0, 0, 48, 48), 10);
    painter.end();
    return {image.pixel(1, 24), image.pixel(3, 24)};
}

} // namespace

class TestKitFocusRing : public QObject
{
    Q_OBJECT

private slots:
    void oneToneStandsOutOnEveryColour_data()
    {
        QTest::addColumn<QColor>("colour");
        using namespace OvraColors;
        // Grounds: pages, cards, sheets, the navy band and snack bar, tinted rows and chips.
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("canvas") << canvas;
        QTest::newRow("mist") << mist;
        QTest::newRow("tint") << tint;
        QTest::newRow("ink") << ink;
        // Controls: filled buttons, the pressed add button, destructive buttons, a selected tile,
        // category marks, the switch track, disabled ground.
        QTest::newRow("brand") << brand;
        QTest::newRow("brandDeep") << brandDeep;
        QTest::newRow("danger") << danger;
        QTest::newRow("amber") << amber;
        QTest::newRow("mintCategory") << mintCategory;
        QTest::newRow("coralCategory") << coralCategory;
        QTest::newRow("outline") << outline;
        QTest::newRow("railIdle") << railIdle;
        QTest::newRow("disabledFill") << disabledFill;
    }

    void oneToneStandsOutOnEveryColour()
    {
        QFETCH(QColor, colour);
        const Painted ring = paintOn(colour);
        const double best = std::max(contrast(ring.outer, colour.rgb()), contrast(ring.inner, colour.rgb()));
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1:1 on %2").arg(best, 0, 'f', 2).arg(colour.name())));
    }

    // The two tones are the add button's: ink outside, amber inside.
    void inkOutsideAmberInside()
    {
        const Painted ring = paintOn(Qt::white);
        QCOMPARE(QColor(ring.outer), OvraColors::ink);
        QCOMPARE(QColor(ring.inner), OvraColors::amber);
        // A filled button (brand) on a white page: the ink stands out from the page, the amber
        // from the button.
        QVERIFY(contrast(OvraColors::ink.rgb(), QColor(Qt::white).rgb()) >= 3.0);
        QVERIFY(contrast(OvraColors::amber.rgb(), OvraColors::brand.rgb()) >= 3.0);
    }
};

QTEST_MAIN(TestKitFocusRing)
#include "tst_kit_focus_ring.moc"
