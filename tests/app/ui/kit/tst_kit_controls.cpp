// The kit's own icons and themed controls as drawn: tinted glyphs, boxes with a mark, a switch
// that mirrors, destructive buttons and fields in error.
#include "ui/kit/controls.h"
#include "ui/kit/notice_dialog.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/tap_area.h"

#include "ui/kit/localization_scope.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QTest>

// Checks kit widgets by their pixels: a test builds a control in a local window, lets the event
// loop lay it out and paint it, grabs it as an image, and counts or bounds the pixels close to a
// theme colour. The helpers below scale a grab to widget coordinates, so a child's geometry can be
// used directly as an area of the image. After a state change a test runs the event loop again
// before it takes a new grab. Icons are rendered straight to pixmaps, and the main function
// applies the theme before any widget exists, since the expected colours come from it.
Q_DECLARE_METATYPE(KitIcon)

namespace {

// Sums the differences of the three channels, so the tolerance is a total and not a limit for each
// channel. With 40, (200, 30, 30) and (190, 45, 40) are near: 10 + 15 + 10 = 35. Alpha is ignored,
// so callers that care about transparency test it themselves.
bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
           <= tolerance;
}

// Counts pixels that are near the colour and almost opaque; a faint edge pixel does not count even
// if its colour fits.
int pixelsNear(const QImage &image, const QRect &rect, QColor colour, int tolerance = 40)
{
    int count = 0;
    // Clipping keeps pixelColor within the image. An area wholly outside leaves an empty
    // rectangle, whose bottom lies above its top, so the loops do not run and the count is 0.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance) && image.pixelColor(x, y).alpha() > 200)
                ++count;
    return count;
}

// On a high-density screen a grab has more pixels than the widget has units: at ratio 2, a 240x48
// widget gives 480x96. Dropping the ratio and scaling back to the widget's size makes one image
// pixel one widget unit, which the position checks rely on.
QImage grabbed(QWidget *widget)
{
    QImage image = widget->grab().toImage();
    image.setDevicePixelRatio(1);
    return image.scaled(widget->size());
}

// The bounding box of the pixels near the colour.
QRect inkBox(const QImage &image, QColor colour, int tolerance = 30)
{
    // Starts null; uniting a null rectangle with a pixel gives just that pixel. Without a match it
    // stays null, with width and height 0, so the callers' size checks fail instead of passing on
    // nothing.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance) && image.pixelColor(x, y).alpha() > 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The size is set before showing, and the events are processed before the grab, so that layouts
// have placed the children by the time a caller reads their geometry. The widget stays visible for
// later grabs.
QImage shown(QWidget *widget, QSize size = QSize(240, 48))
{
    widget->resize(size);
    widget->show();
    QCoreApplication::processEvents();
    return grabbed(widget);
}

} // namespace

// The slots share no members: each test makes its own widgets on the stack, and their children go
// with them. Qt Test runs a slot once for each row of the slot of the same name ending in _data.
class TestKitControls : public QObject
{
    Q_OBJECT

private slots:
    void iconsAreTintedAndMirrored_data()
    {
        QTest::addColumn<KitIcon>("icon");
        QTest::newRow("folder") << KitIcon::folder;
        QTest::newRow("folder-add") << KitIcon::folderAdd;
        QTest::newRow("upload") << KitIcon::upload;
        QTest::newRow("paste") << KitIcon::paste;
        QTest::newRow("info") << KitIcon::info;
        QTest::newRow("file") << KitIcon::file;
        QTest::newRow("open") << KitIcon::open;
        QTest::newRow("photo") << KitIcon::photo;
        // The SVG glyphs: drawn in their file's own colours, which the set replaces.
        QTest::newRow("svg back") << KitIcon::back;
        QTest::newRow("svg download") << KitIcon::download;
        QTest::newRow("svg sparkle (white in its file)") << KitIcon::sparkle;
    }

    void iconsAreTintedAndMirrored()
    {
        QFETCH(KitIcon, icon);
        const QColor ink = OvraColors::danger;
        const QImage plain = kit::iconPixmap(icon, ink, 24).toImage();
        int inked = 0;
        int other = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QColor c = plain.pixelColor(x, y);
                // Edge pixels are partly transparent, and their colour is imprecise after
                // rounding, so only nearly opaque ones are judged.
                if (c.alpha() < 200)
                    continue;
                near(QColor(c.red(), c.green(), c.blue()), ink, 12) ? ++inked : ++other;
            }
        }
        // Without a minimum of inked pixels, an empty pixmap would pass the next check, having no
        // pixel of another colour either.
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
        QCOMPARE(other, 0);
        // Mirrored, the glyph is its own reflection (up to the edge pixels of its strokes).
        const QImage mirrored =
            kit::iconPixmap(icon, ink, 24, true).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage reflected = plain.mirrored(true, false).convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        // Compares coverage only, through alpha, as the tint was checked above. A pixel differs
        // when its alpha is off by more than 64 of 255, which lets smoothing vary a little between
        // the two drawings.
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (std::abs(qAlpha(mirrored.pixel(x, y)) - qAlpha(reflected.pixel(x, y))) > 64)
                    ++differing;
        QVERIFY2(differing <= 4, qPrintable(QString::number(differing)));
    }

    void boxesAndRingsShowAMarkWhenChecked_data()
    {
        QTest::addColumn<bool>("radio");
        QTest::newRow("check box") << false;
        QTest::newRow("radio button") << true;
    }

    void boxesAndRingsShowAMarkWhenChecked()
    {
        QFETCH(bool, radio);
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        // The cast gives both branches of the conditional a common type; pointers to two sibling
        // button classes would not convert to each other.
        QAbstractButton *control =
            radio ? static_cast<QAbstractButton *>(kit::radioButton(QStringLiteral("Yes"), &holder))
                  : kit::checkBox(QStringLiteral("Yes"), &holder);
        layout->addWidget(control);
        control->setChecked(true);
        const QImage image = shown(&holder);
        const QRect fill = inkBox(image, OvraColors::brand);
        QVERIFY2(fill.width() >= 20 && fill.height() >= 20,
                 qPrintable(QStringLiteral("%1x%2").arg(fill.width()).arg(fill.height())));
        // A white mark inside the filled box or ring.
        QVERIFY(pixelsNear(image, fill.adjusted(4, 4, -4, -4), Qt::white, 10) > 6);
        // A radio button can be unchecked this way only because it is alone in its parent. With an
        // auto-exclusive sibling, Qt would refuse to uncheck the checked one.
        control->setChecked(false);
        QCoreApplication::processEvents();
        // Looks in the area measured while checked, which is known to be at least 20 pixels each
        // way, so a count of 0 means that the fill has gone.
        QCOMPARE(pixelsNear(grabbed(&holder), fill, OvraColors::brand, 30), 0);
    }

    void switchPutsOnAtTheFarEndInEitherDirection_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void switchPutsOnAtTheFarEndInEitherDirection()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget holder;
        holder.setLayoutDirection(direction);
        auto *layout = new QVBoxLayout(&holder);
        QCheckBox *toggle = kit::switchButton(QStringLiteral("Remind me"), &holder);
        layout->addWidget(toggle);
        // Finds the track by the colour of the current state, then the white knob within it, and
        // tells which half the knob's centre is in. In a track 50 wide, a knob from 28 to 46 has
        // its centre at 37, past 25, so it is on the right. Each call grabs anew, so pending
        // events must be processed first.
        const auto knobSide = [&] {
            const QImage image = grabbed(&holder);
            const QRect track = inkBox(image, toggle->isChecked() ? OvraColors::brand : OvraColors::outline);
            const QRect knob = inkBox(image.copy(track), Qt::white, 3);
            return knob.center().x() < track.width() / 2 ? Qt::AlignLeft : Qt::AlignRight;
        };
        shown(&holder);
        // Off belongs at the leading end: left in a left-to-right layout, right in the other.
        const Qt::Alignment start = direction == Qt::LeftToRight ? Qt::AlignLeft : Qt::AlignRight;
        QCOMPARE(knobSide(), start);
        toggle->setChecked(true);
        QCoreApplication::processEvents();
        QVERIFY(knobSide() != start);
    }

    void destructiveButtonsAreMarkedWhileBusyToo()
    {
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        QPushButton *confirm = kit::dangerButton(QStringLiteral("Delete"), &holder);
        QPushButton *other = kit::filledButton(QStringLiteral("Send"), &holder);
        layout->addWidget(confirm);
        layout->addWidget(other);
        QImage image = shown(&holder, QSize(240, 120));
        // Asks for at least 20 full rows' worth of the danger colour, so a red outline or red
        // words alone do not pass: a button 200 wide needs more than 4000 such pixels.
        QVERIFY(pixelsNear(image, confirm->geometry(), OvraColors::danger, 20) > confirm->width() * 20);
        // Busy: both disabled; the destructive one stays reddish, the other greys out.
        confirm->setEnabled(false);
        other->setEnabled(false);
        QCoreApplication::processEvents();
        image = grabbed(&holder);
        // Samples the ground 8 pixels in from the left edge at half height, clear of the border.
        const QColor busy =
            image.pixelColor(confirm->geometry().topLeft() + QPoint(8, confirm->height() / 2));
        // A grey has equal channels and fails this; red 230 with green 180 passes, being 50 apart.
        QVERIFY2(busy.red() > busy.green() + 40, qPrintable(busy.name()));
        const QColor grey = image.pixelColor(other->geometry().topLeft() + QPoint(8, other->height() / 2));
        QVERIFY(near(grey, OvraColors::disabledFill, 12));
    }

    // A text field takes its border from the theme; a tap row that stands for a field (a date to
    // choose) draws it itself.
    void fieldShowsErrorWhileAnyMessageShows_data()
    {
        QTest::addColumn<bool>("tapRow");
        QTest::newRow("text field") << false;
        QTest::newRow("tap row") << true;
    }
    void fieldShowsErrorWhileAnyMessageShows()
    {
        QFETCH(bool, tapRow);
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        QWidget *field = tapRow ? static_cast<QWidget *>(new TapArea(&holder)) : new QLineEdit(&holder);
        // Gives both kinds of field enough height for the strip sampled below, which covers rows
        // 20 to 29.
        field->setMinimumHeight(48);
        auto *problem = kit::label(QString(), OvraType::bodySmall(), OvraColors::danger, &holder);
        auto *failure = kit::label(QString(), OvraType::bodySmall(), OvraColors::danger, &holder);
        failure->hide();
        layout->addWidget(field);
        layout->addWidget(problem);
        layout->addWidget(failure);
        // Both messages are bound to one field, so neither may clear the error while the other
        // still shows.
        kit::bindFieldError(field, problem);
        kit::bindFieldError(field, failure);
        shown(&holder, QSize(240, 160));
        // Looks at a strip 3 wide and 10 high on the left edge, starting 20 below the top, where
        // the border runs straight and no corner rounding interferes.
        const auto borderIsDanger = [&] {
            return pixelsNear(grabbed(&holder),
                              QRect(field->geometry().topLeft() + QPoint(0, 20), QSize(3, 10)),
                              OvraColors::danger, 30)
                   > 0;
        };
        // One message is visible but empty and the other hidden; neither counts as an error.
        QVERIFY(!borderIsDanger());
        problem->setText(QStringLiteral("Enter a valid address."));
        QCoreApplication::processEvents();
        QCOMPARE(field->property("fieldState").toString(), QStringLiteral("error"));
        QVERIFY(borderIsDanger());
        failure->setText(QStringLiteral("Could not send."));
        failure->show();
        // Cleared only after the second message shows, so from here that one alone must hold the
        // error.
        problem->clear();
        QCoreApplication::processEvents();
        QCOMPARE(field->property("fieldState").toString(), QStringLiteral("error"));
        // The text stays set, so this shows that hiding a message is enough to end its error.
        failure->hide();
        QCoreApplication::processEvents();
        QVERIFY(field->property("fieldState").toString().isEmpty());
        QVERIFY(!borderIsDanger());
    }

    // A check box a notice points at draws its empty box in the danger colour, until ticked or
    // taken out of error.
    void checkBoxInErrorDrawsADangerBox()
    {
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        QCheckBox *box = kit::checkBox(QStringLiteral("I agree"), &holder);
        layout->addWidget(box);
        shown(&holder);
        const auto dangerPixels = [&] {
            return pixelsNear(grabbed(&holder), box->geometry(), OvraColors::danger, 30);
        };
        QCOMPARE(dangerPixels(), 0);
        kit::setFieldError(box, true);
        QCoreApplication::processEvents();
        const QRect border = inkBox(grabbed(&holder), OvraColors::danger);
        QVERIFY2(border.width() >= 20 && border.height() >= 20,
                 qPrintable(QStringLiteral("%1x%2").arg(border.width()).arg(border.height())));
        // The error is still set here: the tick alone must remove the danger colour.
        box->setChecked(true);
        QCoreApplication::processEvents();
        QCOMPARE(dangerPixels(), 0);
        // Unticked again before the error is lifted, so that the last check sees an empty box and
        // cannot pass because of the tick.
        box->setChecked(false);
        kit::setFieldError(box, false);
        QCoreApplication::processEvents();
        QCOMPARE(dangerPixels(), 0);
    }

    // The notice's button follows the text at the layout's gap, however many lines the text takes.
    void theNoticeHasItsButtonUnderTheText_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << 800 << QStringLiteral("Gespeichert.");
        QTest::newRow("several lines, narrow")
            << 380
            << QStringLiteral("Записаны первые 15 страниц. Ещё 3 страницы не помещаются в этот документ. "
                              "Остальное сохраните как отдельный документ.");
    }

    void theNoticeHasItsButtonUnderTheText()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, text);
        QWidget window;
        LocalizationScope::install(&window, "de");
        window.resize(windowWidth, 600);
        window.show();
        // A QCoro task starts running when it is called, so the dialog can be looked up right
        // after, while the task waits.
        QCoro::Task<void> notice = showNotice(&window, text);
        auto *dialog = window.findChild<QDialog *>("notice-dialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(dialog->width() <= windowWidth);
        auto *body = dialog->findChild<QLabel *>("notice-text");
        auto *close = dialog->findChild<QPushButton *>("notice-close");
        const QRect textBox(body->mapTo(dialog, QPoint(0, 0)), body->size());
        // The label must be exactly as tall as its wrapped text; spare height inside it would hide
        // a larger visible gap from the measurement below.
        QCOMPARE(textBox.height(), body->heightForWidth(body->width()));
        // QRect's bottom is the last row inside, hence the + 1. Text from 20 with height 40 ends
        // at row 59; a button at 76 then gives 76 - 60 = 16. Both positions are mapped to the
        // dialog, so nested parents do not matter.
        const int gap = close->mapTo(dialog, QPoint(0, 0)).y() - (textBox.bottom() + 1);
        QCOMPARE(gap, dialog->layout()->spacing());
        close->click();
    }

    // A dialog's scrolling body lies on the dialog's white, not on a grey panel of its viewport.
    void dialogBodyLiesOnTheDialogsWhite()
    {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *scroll = new QScrollArea(&dialog);
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the body fill the viewport, so the point sampled near the corner lies on the body,
        // below its label.
        scroll->setWidgetResizable(true);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->addWidget(kit::label(QStringLiteral("Body"), OvraType::bodyLarge(), OvraColors::ink, body));
        column->addStretch();
        // The scroll area takes ownership of the body, which was made without a parent.
        scroll->setWidget(body);
        layout->addWidget(scroll);
        const QImage image = shown(&dialog, QSize(320, 200));
        const QPoint inBody = scroll->geometry().bottomRight() - QPoint(10, 10);
        QVERIFY2(near(image.pixelColor(inBody), Qt::white, 3), qPrintable(image.pixelColor(inBody).name()));
    }

    void dropDownIsDrawnLikeTheFields()
    {
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        QComboBox *choice = kit::dropDown(&holder);
        choice->addItems({QStringLiteral("Deutsch"), QStringLiteral("English")});
        layout->addWidget(choice);
        shown(&holder, QSize(240, 80));
        // Unfocused: a focused one shows the brand ring, as a field does.
        choice->clearFocus();
        QCoreApplication::processEvents();
        const QImage image = grabbed(&holder);
        QVERIFY(choice->height() >= 48);
        // White ground inside an outline, as a text field.
        QVERIFY(near(image.pixelColor(choice->geometry().center() + QPoint(40, 0)), Qt::white, 6));
        // Two columns at the left edge, at half height, are enough to meet the outline wherever
        // smoothing puts it.
        QVERIFY(pixelsNear(image, QRect(choice->geometry().left(), choice->geometry().center().y(), 2, 1),
                           OvraColors::outline, 30)
                > 0);
    }

    void dropDownWritesItsChoiceAtTheStartEdge_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    // The choice stands at the start edge, the arrow at the end edge: apart, in either direction.
    void dropDownWritesItsChoiceAtTheStartEdge()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget holder;
        holder.setLayoutDirection(direction);
        auto *layout = new QVBoxLayout(&holder);
        QComboBox *choice = kit::dropDown(&holder);
        choice->addItem(QStringLiteral("Finanzen"));
        layout->addWidget(choice);
        shown(&holder, QSize(320, 80));
        choice->clearFocus();
        QCoreApplication::processEvents();
        const QRect field = choice->geometry();
        // Cuts 4 pixels off each side so that the border cannot be taken for ink.
        const QImage inside = grabbed(&holder).copy(field.adjusted(4, 4, -4, -4));
        // The wide tolerance also takes in the paler pixels of thin, smoothed letters.
        const QRect ink = inkBox(inside, OvraColors::ink, 90);
        QVERIFY(!ink.isEmpty());
        // The arrow takes a small share at the end edge; the text stands at the other.
        const int third = inside.width() / 3;
        // Coordinates are relative to the cut image. If it is 282 wide, a third is 94, and the
        // right-to-left start third runs from 188 to the right edge. An arrow at the opposite end
        // cannot supply the ink counted here.
        const QRect startThird = direction == Qt::LeftToRight
                                     ? QRect(0, 0, third, inside.height())
                                     : QRect(inside.width() - third, 0, third, inside.height());
        QVERIFY2(pixelsNear(inside, startThird, OvraColors::ink, 90) > 20,
                 qPrintable(QStringLiteral("ink at %1..%2").arg(ink.left()).arg(ink.right())));
    }
};

// Written out rather than left to QTEST_MAIN, because the theme and its style sheet must be on the
// application before the first test makes a widget. The result of qExec becomes the exit code,
// which is not zero when a test fails.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    // The kit's widgets are drawn here on their own, outside any root view: they take the sheet
    // that the program's windows carry from the application instead.
    app.setStyleSheet(ovraTheme().styleSheet);
    TestKitControls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kit_controls.moc"
