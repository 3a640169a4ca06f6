// Fitted text: where a label may break, and the scale it is drawn with.
#include "ui/kit/fit_text.h"
#include "ui/kit/scaled_down_label.h"
#include "ui/kit/platform_prefs.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <cmath>

namespace {

// A fixed family and pixel size, so the measured widths do not follow the desktop's default font.
QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    return font;
}

// The widest piece that can't be broken decides the scale; a text without pieces gives 0.
double widest(const QString &text, const QFont &font)
{
    double result = 0;
    for (const QString &piece : fitTextPieces(text))
        result = std::max(result, QFontMetricsF(font).horizontalAdvance(piece));
    return result;
}

} // namespace

class TestFitText : public QObject
{
    Q_OBJECT
private slots:
    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        // Neither the double blank nor the line feed at the end leaves an empty piece behind.
        QTest::newRow("blanks, tabs, line feeds") << "Als  PDF\tspeichern\n"
                                                  << QStringList{"Als", "PDF", "speichern"};
        // The break comes after the hyphen, so its width counts towards the piece before it.
        QTest::newRow("hyphens stay with the word before")
            << "Kranken-versicherungs-karte" << QStringList{"Kranken-", "versicherungs-", "karte"};
        QTest::newRow("trailing hyphen")
            << "Rück- und Vorderseite" << QStringList{"Rück-", "und", "Vorderseite"};
        // Blanks alone give no pieces at all, not one empty piece.
        QTest::newRow("empty") << "  " << QStringList{};
    }
    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(fitTextPieces(text), pieces);
    }

    void aWordThatFitsKeepsTheUsersScale()
    {
        const QFont font = testFont();
        // 500 pixels are ample for this word, so only the limit could change the scale, and 1.2
        // lies below it.
        QCOMPARE(fitTextScale("Teilen", font, 500, 1.2), 1.2);
        // Never above the limit.
        QCOMPARE(fitTextScale("Teilen", font, 500, 2.0), 1.4);
        // Passing 1.4 gives the same result as leaving the argument out, so that is the default
        // limit.
        QCOMPARE(fitTextScale("Teilen", font, 500, 2.0, 1.4), 1.4);
    }

    void aLongWordShrinksUntilItFits()
    {
        const QFont font = testFont();
        const QString label = QStringLiteral("Krankenversicherungskarte");
        const double natural = widest(label, font);
        // Half the natural width calls for a factor near 0.5, well inside the two bounds checked
        // below.
        const double width = natural / 2;
        const double factor = fitTextScale(label, font, width, 1.0);
        QVERIFY(factor < 1.0);
        QVERIFY(factor > 0.3);
        // One pixel of the width is kept free. With a natural width of 200 and 100 to fit in, the
        // factor may be at most 99 / 200 = 0.495. The 0.01 allows for rounding.
        QVERIFY(natural * factor <= width - 1 + 0.01);
        // A hyphenated compound breaks after its hyphens instead: the widest piece decides.
        const QString hyphenated = QStringLiteral("Kranken-versicherungs-karte");
        const double pieceFactor = fitTextScale(hyphenated, font, width, 1.0);
        // Its widest piece is shorter than the unbroken word, so it needs less shrinking in the
        // same width.
        QVERIFY(pieceFactor > factor);
    }

    void noFittingWithoutRoomOrText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::newRow("width 2") << "Speichern" << 2.0;
        QTest::newRow("width 0") << "Speichern" << 0.0;
        QTest::newRow("negative width") << "Speichern" << -5.0;
        QTest::newRow("infinite width") << "Speichern" << double(INFINITY);
        QTest::newRow("nothing to measure") << "   " << 40.0;
        // A zero-width space is not dropped as a blank, yet measures 0. Dividing the width by it
        // would give infinity, so such a text has to keep the given scale.
        QTest::newRow("a piece that measures nothing") << QString(QChar(0x200B)) << 40.0;
    }
    void noFittingWithoutRoomOrText()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        // 1.3 is below the limit of 1.4, so an unchanged result means that no fitting took place.
        const double factor = fitTextScale(text, testFont(), width, 1.3);
        QVERIFY(std::isfinite(factor));
        QCOMPARE(factor, 1.3);
    }

    void theWidgetDrawsAtTheFittedSize()
    {
        // Sets the text scale to 2.0 for the whole process, which is why it is taken back at the
        // end. The roomy label then shows the limit of 1.4.
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(false, 2.0));
        OvraTextStyle style;
        style.family = QStringLiteral("DejaVu Sans");
        style.size = 14;
        FitText label(QStringLiteral("Drucken"), style);
        label.resize(400, 60);
        QCOMPARE(label.scale(), 1.4);
        // Narrowing the label updates its scale at once, with no events processed in between.
        label.resize(20, 60);
        QVERIFY(label.scale() < 1.0);
        QVERIFY(label.drawnFont().pointSizeF() > 0);
        QCOMPARE(label.accessibleName(), QStringLiteral("Drucken"));
        PlatformPrefs::install(nullptr);
    }

    // A heading too wide for its column is drawn smaller on one line, whole, instead of widening
    // the column or wrapping; one that fits keeps its size.
    void aHeadingScalesDownToItsWidth_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void aHeadingScalesDownToItsWidth()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget column;
        column.setLayoutDirection(direction);
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        ScaledDownLabel *title = scaledDownHeading(OvraType::headlineLarge(), Qt::black);
        title->setText(QStringLiteral("Dokumentenverwaltungsübersicht"));
        layout->addWidget(title);
        // A minimum width of 0 lets the layout squeeze the heading; otherwise its text would hold
        // the column open and nothing would need scaling.
        QCOMPARE(title->minimumSizeHint().width(), 0);
        const double natural = QFontMetricsF(title->font()).horizontalAdvance(title->text());
        column.resize(int(natural / 2), 80);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QCOMPARE(title->width(), int(natural / 2));
        // A natural width of 601 gives a column of 300 and a scale of about 0.499; the tolerance
        // covers such rounding.
        QVERIFY(std::abs(title->scale() - title->width() / natural) < 0.01);
        // The height hint is met exactly, so the text has not wrapped onto a second line.
        QCOMPARE(title->sizeHint().height(), title->height());

        // Drawn whole: ink from near one edge to near the other.
        QImage image(title->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before ink is looked for.
        image.fill(Qt::white);
        title->render(&image);
        // The start values lie outside the image, so a blank one fails. Only dark pixels count as
        // ink. In an image 300 wide, the ink has to start at 6 or before and reach 293 or beyond,
        // which a clipped or shortened text would miss.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(left <= 6 && right >= image.width() - 7,
                 qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));

        // With 40 pixels to spare the scale returns to 1.0 and does not grow past it. The layout
        // acts through the event loop, hence the retry.
        column.resize(int(natural) + 40, 80);
        QTRY_COMPARE(title->scale(), 1.0);
        // Assistive technology has to meet it as a heading, not as a plain label.
        QCOMPARE(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    }
};

QTEST_MAIN(TestFitText)
#include "tst_fit_text.moc"
