// How the kit's pieces look in either direction: chevrons, menus, scroll bars, icon buttons.
#include "support/chevron_way.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/chevron.h"
#include "ui/kit/menu.h"
#include "ui/kit/message_host.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
           <= tolerance;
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

// The column of the chevron's ink in a row of its picture, from the left; -1 without ink.
int inkColumn(const QImage &image, int row)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, row).alpha() > 128 && image.pixelColor(x, row).value() < 160)
            return x;
    return -1;
}

// Whether the chevron drawn in the picture points right: its tip (the middle row) lies further
// right than its arms (the upper rows).
bool pointsRight(const QImage &image)
{
    const int tip = inkColumn(image, image.height() / 2);
    const int arm = inkColumn(image, image.height() / 3);
    return tip > arm;
}

// The rows of a test run once in each layout direction.
void directionRows()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

} // namespace

class TestKitVisual : public QObject
{
    Q_OBJECT
private slots:
    // Built before it has a place, the chevron still points onwards in the layout it ends up in.
    void chevronPointsOnwardsWhereverItIsBuilt_data() { directionRows(); }

    void chevronPointsOnwardsWhereverItIsBuilt()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget window;
        window.setLayoutDirection(direction);
        auto *layout = new QHBoxLayout(&window);
        ChevronMark *chevron = kit::chevron(OvraColors::ink, 24);
        layout->addWidget(new QLineEdit(&window));
        layout->addWidget(chevron);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const bool rtl = direction == Qt::RightToLeft;
        QCOMPARE(chevron->pointsLeft(), rtl);
        QCOMPARE(pointsRight(grabbed(chevron)), !rtl);
        // At the trailing end of its row.
        QCOMPARE(chevron->geometry().center().x() > window.width() / 2, !rtl);

        // The language changes while it is shown.
        window.setLayoutDirection(rtl ? Qt::LeftToRight : Qt::RightToLeft);
        QCOMPARE(pointsRight(grabbed(chevron)), rtl);
        QVERIFY(chevron->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A section's chevron: onwards while closed, in the direction of the layout the button ends
    // up in and of any later change; down while open.
    void sectionChevronFollowsItsButton_data() { directionRows(); }

    void sectionChevronFollowsItsButton()
    {
        QFETCH(Qt::LayoutDirection, direction);
        const bool rtl = direction == Qt::RightToLeft;
        auto *button = new QPushButton(QStringLiteral("Erledigt (2)"));
        kit::setSectionChevron(button, false);
        QWidget window;
        window.setLayoutDirection(direction);
        (new QHBoxLayout(&window))->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(chevronWay(button->icon()), rtl ? QStringLiteral("left") : QStringLiteral("right"));
        kit::setSectionChevron(button, true);
        QCOMPARE(chevronWay(button->icon()), QStringLiteral("down"));
        kit::setSectionChevron(button, false);
        window.setLayoutDirection(rtl ? Qt::LeftToRight : Qt::RightToLeft);
        QCOMPARE(chevronWay(button->icon()), rtl ? QStringLiteral("right") : QStringLiteral("left"));
    }

    // A menu opens below its button from the button's leading edge onwards.
    void menuOpensFromTheLeadingEdge_data() { directionRows(); }

    void menuOpensFromTheLeadingEdge()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(400, 300);
        auto *anchor = new QToolButton(&window);
        anchor->setGeometry(180, 40, 48, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OvraMenu menu(anchor);
        menu.addAction(QStringLiteral("Ordner bearbeiten"));
        menu.addAction(QStringLiteral("Löschen"));
        const QPoint at = menu.positionBelow(anchor);
        const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        QCOMPARE(at.y(), button.bottom() + 1);
        if (direction == Qt::RightToLeft)
            QCOMPARE(at.x() + menu.sizeHint().width(), button.right() + 1);
        else
            QCOMPARE(at.x(), button.left());
    }

    // A menu asked to open at a window's edge or corner lies inside the window, its margin off
    // every edge, however the screen around the window would take it, and above a navigation bar
    // docked at the window's bottom; where it fits, it stays.
    void menuKeepsOffTheWindowEdges_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QPoint>("at"); // in the window
        QTest::addColumn<bool>("docked");
        QTest::addColumn<bool>("moved");
        for (const auto &[direction, name] :
             {std::pair{Qt::LeftToRight, "left to right"}, std::pair{Qt::RightToLeft, "right to left"}}) {
            const QByteArray d(name);
            QTest::newRow(d + ", right edge") << direction << QPoint(440, 40) << false << true;
            QTest::newRow(d + ", left edge") << direction << QPoint(-30, 40) << false << true;
            QTest::newRow(d + ", bottom edge") << direction << QPoint(60, 390) << false << true;
            QTest::newRow(d + ", top edge") << direction << QPoint(60, 2) << false << true;
            // Half its height above the bar (placed below): room enough without the bar.
            QTest::newRow(d + ", onto the bar") << direction << QPoint(60, 0) << true << true;
            QTest::newRow(d + ", middle") << direction << QPoint(60, 40) << false << false;
        }
    }

    void menuKeepsOffTheWindowEdges()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QPoint, at);
        QFETCH(bool, docked);
        QFETCH(bool, moved);
        QWidget window;
        window.setLayoutDirection(direction);
        window.setGeometry(100, 100, 440, 400);
        auto *bar = new QWidget(&window);
        bar->setGeometry(0, 340, 440, 60);
        if (docked)
            MessageHost::install(&window)->keepAbove(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<OvraMenu> menu = new OvraMenu(&window);
        menu->setLayoutDirection(direction);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const char *entry : {"Teilen", "Drucken", "Umbenennen", "In Ordner verschieben", "Löschen"})
            menu->addAction(QString::fromUtf8(entry));
        if (docked)
            at.setY(340 - menu->sizeHint().height() / 2);
        bool done = false;
        [](QCoro::Task<QAction *> task, bool *finished) -> QCoro::Task<void> {
            co_await std::move(task);
            *finished = true;
        }(awaitMenu(menu, window.mapToGlobal(at)), &done);
        QTRY_VERIFY(menu->isVisible());
        const QRect area(window.mapToGlobal(QPoint(0, 0)), QSize(440, docked ? 340 : 400));
        const QRect room = area.adjusted(OvraMenu::edgeMargin, OvraMenu::edgeMargin, -OvraMenu::edgeMargin,
                                         -OvraMenu::edgeMargin);
        const QRect shown = menu->geometry();
        QVERIFY2(room.contains(shown), qPrintable(QStringLiteral("menu at %1,%2 %3x%4")
                                                      .arg(shown.x() - area.x())
                                                      .arg(shown.y() - area.y())
                                                      .arg(shown.width())
                                                      .arg(shown.height())));
        if (!moved)
            QCOMPARE(shown.topLeft(), window.mapToGlobal(at));
        menu->close();
        QTRY_VERIFY(done);
    }

    // A scroll area's vertical bar is a handle on an empty track at either edge: no frame line, no
    // arrows, and the handle stands out from the ground.
    void scrollBarsAreAHandleOnly_data() { directionRows(); }

    void scrollBarsAreAHandleOnly()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(300, 300);
        QPalette ground = window.palette();
        ground.setColor(QPalette::Window, OvraColors::canvas);
        window.setPalette(ground);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *area = new QScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        // The same rule the account screen sets on its list.
        area->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto *tall = new QWidget;
        tall->setMinimumHeight(2000);
        area->setWidget(tall);
        layout->addWidget(area);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->isVisible());
        const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        QCOMPARE(barRect.center().x() < window.width() / 2, direction == Qt::RightToLeft);

        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QVERIFY(handle.height() > 0);
        const QImage image = grabbed(&window);
        // Below the handle: only the ground, edge to edge.
        const QRect track(barRect.left(), barRect.top() + handle.bottom() + 4, barRect.width(),
                          barRect.height() - handle.bottom() - 4);
        QCOMPARE(pixelsNear(image, track, OvraColors::canvas, 6), track.width() * track.height());
        // The handle shows.
        const QRect shown = handle.translated(barRect.topLeft()).adjusted(3, 6, -3, -6);
        QVERIFY(pixelsNear(image, shown, OvraColors::canvas, 6) < shown.width() * shown.height() / 4);
    }

    // Icon buttons are flat; the focus ring shows when the keyboard brought the focus, not after
    // a click or when a screen placed it.
    void iconButtonsRingOnlyForTheKeyboard()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        QToolButton *button = kit::iconButton(QIcon(), QStringLiteral("Mehr"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto ringed = [button] { return button->property("keyboardFocus").toBool(); };

        button->setFocus(Qt::OtherFocusReason);
        QVERIFY(button->hasFocus());
        QVERIFY(!ringed());
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QVERIFY(ringed());
        const QImage focused = grabbed(button);
        QVERIFY(pixelsNear(focused, focused.rect(), OvraColors::amber, 30) > 20);
        QVERIFY(pixelsNear(focused, focused.rect(), OvraColors::ink, 30) > 20);
        QTest::keyClick(button, Qt::Key_Backtab);
        QVERIFY(field->hasFocus());
        QVERIFY(!ringed());
        // Without focus nothing frames it.
        const QImage plain = grabbed(button);
        QCOMPARE(pixelsNear(plain, plain.rect(), OvraColors::amber, 30), 0);
    }

    // A push button focused by the keyboard wears the kit's ring and nothing else: the style's own
    // focus box (a tinted box tight round the text, in Persian touching it) stays away, so
    // inside the ring the button looks as it does without the focus.
    void aFocusedButtonWearsOnlyTheRing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("outlined") << QStringLiteral("outlined");
        QTest::newRow("filled") << QStringLiteral("filled");
    }

    void aFocusedButtonWearsOnlyTheRing()
    {
        QFETCH(QString, kind);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *layout = new QHBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        const QString text = QStringLiteral("خواندن متن کامل");
        QPushButton *button = kind == u"text"       ? kit::textButton(text, &window)
                              : kind == u"outlined" ? kit::outlinedButton(text, &window)
                                                    : kit::filledButton(text, &window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::MouseFocusReason);
        const QImage plain = grabbed(button);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QVERIFY(button->property("keyboardFocus").toBool());
        const QImage focused = grabbed(button);
        QCOMPARE(focused.size(), plain.size());
        // Inside the ring's 4 px, and clear of its rounded corners (10 px, the inner tone's set
        // 3 px further in).
        const qreal dpr = focused.devicePixelRatio();
        const QRect inside = QRect(QPoint(0, 0), focused.size()).adjusted(qRound(13 * dpr), qRound(4 * dpr),
                                                                          -qRound(13 * dpr), -qRound(4 * dpr));
        int differing = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (focused.pixel(x, y) != plain.pixel(x, y))
                    ++differing;
        QCOMPARE(differing, 0);
    }

    // The theme's surface rules win over the general button rules, as the widgets' own sheets
    // did: the snack bar's action keeps its colour and gets no pressed fill, a card title keeps
    // its ink, disabled too.
    void surfaceRulesOutweighButtonRules_data()
    {
        QTest::addColumn<QByteArray>("surface");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<bool>("pressedFill");
        QTest::newRow("snack bar action")
            << QByteArray("snackBar") << true << OvraColors::snackAction << false;
        QTest::newRow("card title") << QByteArray("cardTitle") << false << OvraColors::ink << true;
    }

    void surfaceRulesOutweighButtonRules()
    {
        QFETCH(QByteArray, surface);
        QFETCH(bool, nested);
        QFETCH(QColor, ink);
        QFETCH(bool, pressedFill);
        QWidget window;
        window.resize(320, 80);
        auto *holder = new QWidget(&window);
        holder->setGeometry(0, 0, 320, 80);
        holder->setAttribute(Qt::WA_StyledBackground, true);
        QPushButton *button = kit::textButton(QStringLiteral("WWWWWWWW"), holder);
        button->setGeometry(10, 10, 300, 56);
        kit::setSurfaceStyle(nested ? holder : static_cast<QWidget *>(button), surface.constData());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button->palette().color(QPalette::ButtonText), ink);
        button->setDown(true);
        const QImage pressed = grabbed(button);
        QCOMPARE(pixelsNear(pressed, pressed.rect(), OvraColors::tint, 6) > 0, pressedFill);
        button->setDown(false);
        button->setEnabled(false);
        QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText), ink);
    }

    // A surface changed after the widget is on screen takes effect at once (a card's title
    // follows the layout direction each time it is filled).
    void surfaceChangesOnAShownWidget()
    {
        QWidget window;
        window.resize(320, 80);
        QPushButton *title = kit::textButton(QStringLiteral("Titel"), &window);
        title->setGeometry(10, 10, 300, 56);
        kit::setSurfaceStyle(title, "cardTitle");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage left = grabbed(title);
        QVERIFY(pixelsNear(left, QRect(0, 0, 150, 56), OvraColors::ink, 60) > 10);
        QCOMPARE(pixelsNear(left, QRect(150, 0, 150, 56), OvraColors::ink, 60), 0);
        kit::setSurfaceStyle(title, "cardTitleRtl");
        const QImage right = grabbed(title);
        QCOMPARE(pixelsNear(right, QRect(0, 0, 150, 56), OvraColors::ink, 60), 0);
        QVERIFY(pixelsNear(right, QRect(150, 0, 150, 56), OvraColors::ink, 60) > 10);
    }

    // Menu entries keep the 48-pixel target.
    void menuEntriesAreTargets()
    {
        OvraMenu menu;
        QAction *entry = menu.addAction(QStringLiteral("Umbenennen"));
        menu.ensurePolished();
        QVERIFY(menu.actionGeometry(entry).height() >= OvraSpace::target);
    }

    // An entry's icon is drawn at its full size at the leading side and its text starts the gap
    // after it, in either direction (the style sheet's own drawing shrinks the icon to the small
    // icon size, and leaves the text at the left edge in right to left).
    void menuTextStandsBesideItsIcon_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void menuTextStandsBesideItsIcon()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Larger than the menu's icons, so that the size drawn is the menu's.
        QPixmap square(64, 64);
        square.fill(OvraColors::brand);
        // The same menu twice, once without its texts: what differs is the text.
        auto grabMenu = [&](const QString &text) {
            OvraMenu menu(&window);
            menu.setFixedWidth(320);
            menu.addAction(QIcon(square), text);
            QAction *remove = menu.addAction(QIcon(square), text);
            OvraMenu::markDestructive(remove);
            menu.popup(window.mapToGlobal(QPoint(10, 10)));
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&menu)); }();
            const QImage image = grabbed(&menu);
            const QList<QRect> entries{menu.actionGeometry(menu.actions().at(0)),
                                       menu.actionGeometry(remove)};
            menu.hide();
            return std::pair{image, entries};
        };
        const auto [withText, entries] = grabMenu(QStringLiteral("Umbenennen"));
        const auto [without, unused] = grabMenu(QString());
        QCOMPARE(withText.size(), without.size());
        for (const QRect &entry : entries) {
            QRect text;
            for (int y = entry.top(); y <= entry.bottom(); ++y)
                for (int x = entry.left(); x <= entry.right(); ++x)
                    if (withText.pixel(x, y) != without.pixel(x, y))
                        text |= QRect(x, y, 1, 1);
            QVERIFY(!text.isEmpty());
            QRect icon;
            for (int y = entry.top(); y <= entry.bottom(); ++y)
                for (int x = entry.left(); x <= entry.right(); ++x)
                    if (near(without.pixelColor(x, y), OvraColors::brand, 12))
                        icon |= QRect(x, y, 1, 1);
            QCOMPARE(icon.size(), QSize(OvraMenu::iconSize, OvraMenu::iconSize));
            QCOMPARE(icon.center().y(), entry.center().y());
            // The icon after the padding from the leading edge, the text the gap after the icon
            // (its first glyph may stand a pixel or two in), in the leading half of the entry.
            const int gap = direction == Qt::LeftToRight ? text.left() - icon.right() - 1
                                                         : icon.left() - text.right() - 1;
            QVERIFY2(gap >= OvraMenu::iconGap && gap <= OvraMenu::iconGap + 3,
                     qPrintable(QString::number(gap)));
            if (direction == Qt::LeftToRight) {
                QCOMPARE(icon.left() - entry.left(), OvraMenu::itemPadding);
                QVERIFY(text.right() < entry.center().x());
            } else {
                QCOMPARE(entry.right() - icon.right(), OvraMenu::itemPadding);
                QVERIFY(text.left() > entry.center().x());
            }
        }
    }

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
        QVERIFY(pixelsNear(image, menu.actionGeometry(remove), OvraColors::danger) > 10);
        QCOMPARE(pixelsNear(image, menu.actionGeometry(rename), OvraColors::danger), 0);
        QVERIFY(pixelsNear(image, menu.actionGeometry(rename), OvraColors::ink) > 10);
        // The entry under the pointer keeps its ink.
        menu.setActiveAction(rename);
        const QImage active = grabbed(&menu);
        QVERIFY(pixelsNear(active, menu.actionGeometry(rename), OvraColors::ink) > 10);
        menu.hide();
    }

    // A sheet opened over a sheet dims the window as the first did: the page under both and the
    // rest of the first sheet, where the second does not cover it, lie under one scrim, and the
    // page comes back to one scrim's dimming when the second closes.
    void stackedSheetsDimTheWindowOnce()
    {
        QWidget window;
        window.setObjectName("page");
        window.setAttribute(Qt::WA_StyledBackground, true);
        window.setStyleSheet("#page { background: white; }");
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto tall = [](OvraSheet &) -> QWidget * {
            auto *content = new QWidget;
            content->setMinimumHeight(360);
            return content;
        };
        const auto low = [](OvraSheet &) -> QWidget * {
            auto *content = new QWidget;
            content->setMinimumHeight(80);
            return content;
        };
        QCoro::Task<QVariant> first = showOvraSheetResult(&window, tall);
        QCoreApplication::processEvents();
        auto sheets = window.findChildren<OvraSheet *>();
        QCOMPARE(sheets.size(), 1);
        const QPoint onPage(10, 10);
        const QRect firstPanel = sheets.first()->panel()->geometry();
        const QPoint onFirstPanel = firstPanel.topLeft() + QPoint(firstPanel.width() / 2, 40);
        const QColor pageUnderOne = grabbed(&window).pixelColor(onPage);
        QVERIFY(!near(pageUnderOne, Qt::white, 20));

        QCoro::Task<QVariant> second = showOvraSheetResult(&window, low);
        QCoreApplication::processEvents();
        sheets = window.findChildren<OvraSheet *>();
        QCOMPARE(sheets.size(), 2);
        QVERIFY(!sheets.last()->panel()->geometry().contains(onFirstPanel));
        const QImage stacked = grabbed(&window);
        QVERIFY2(near(stacked.pixelColor(onPage), pageUnderOne, 6),
                 qPrintable(stacked.pixelColor(onPage).name()));
        QVERIFY2(near(stacked.pixelColor(onFirstPanel), pageUnderOne, 6),
                 qPrintable(stacked.pixelColor(onFirstPanel).name()));

        sheets.last()->finish();
        QCoreApplication::processEvents();
        const QImage back = grabbed(&window);
        QVERIFY(near(back.pixelColor(onPage), pageUnderOne, 6));
        QVERIFY(near(back.pixelColor(onFirstPanel), Qt::white, 6));
        sheets.first()->finish();
        QTRY_VERIFY(first.isReady() && second.isReady());
    }

    // A linear progress bar is the theme's slim track and fill, not the platform's framed one.
    void progressBarIsATrackAndAFill()
    {
        QWidget window;
        window.resize(300, 40);
        auto *bar = new QProgressBar(&window);
        bar->setTextVisible(false);
        bar->setGeometry(10, 10, 200, 4);
        bar->setRange(0, 4);
        bar->setValue(2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = grabbed(bar);
        QVERIFY(pixelsNear(image, QRect(4, 0, 90, 4), OvraColors::brand, 20) > 200);
        QVERIFY(pixelsNear(image, QRect(106, 0, 90, 4), OvraColors::mist, 20) > 200);
        // No frame around it.
        QCOMPARE(pixelsNear(image, QRect(106, 0, 90, 4), OvraColors::brand, 60), 0);
    }

    // A row that is a button with labels inside (an account row, a sheet choice): a label draws
    // with its button's text role, so the colour it is given has to hold there too.
    void labelColourHoldsInsideAButton_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("danger") << OvraColors::danger;
        QTest::newRow("muted") << OvraColors::muted;
    }

    void labelColourHoldsInsideAButton()
    {
        QFETCH(QColor, colour);
        QWidget window;
        window.resize(300, 80);
        auto *row = new QPushButton(&window);
        row->setProperty("buttonStyle", QStringLiteral("text"));
        row->setGeometry(0, 0, 300, 80);
        auto *layout = new QHBoxLayout(row);
        QLabel *title = kit::label(QStringLiteral("Konto löschen"), OvraType::titleLarge(), colour, row);
        layout->addWidget(title);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(pixelsNear(grabbed(title), title->rect(), colour, 20) > 10);
        QCOMPARE(pixelsNear(grabbed(title), title->rect(), OvraColors::ink, 20), 0);
        // Disabled with its button, it greys out as the button's own text does.
        row->setEnabled(false);
        QCOMPARE(pixelsNear(grabbed(title), title->rect(), colour, 20), 0);
        QVERIFY(pixelsNear(grabbed(title), title->rect(), OvraColors::disabledInk, 20) > 10);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    // The kit's widgets are drawn here on their own, outside any root view: they take the sheet
    // that the program's windows carry from the application instead.
    app.setStyleSheet(ovraTheme().styleSheet);
    TestKitVisual test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kit_visual.moc"
