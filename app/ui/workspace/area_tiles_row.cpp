#include "ui/workspace/area_tiles_row.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/kit/chevron.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int fadeWidth = 40;

// A band over one end of the row that fades the tiles under it into the page: a tile cut by
// the row's edge reads as one that continues, not as one drawn wrong.
class EdgeFade : public QWidget
{
public:
    EdgeFade(bool fadesRight, QWidget *parent) : QWidget(parent), right(fadesRight)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient ramp(right ? QPointF(0, 0) : QPointF(width(), 0),
                             right ? QPointF(width(), 0) : QPointF(0, 0));
        QColor clear = OvraColors::canvas;
        clear.setAlpha(0);
        ramp.setColorAt(0, clear);
        ramp.setColorAt(1, OvraColors::canvas);
        p.fillRect(rect(), ramp);
    }

private:
    bool right;
};

} // namespace

AreaTilesRow::AreaTilesRow(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    heading = kit::heading(QString(), OvraType::titleMedium());
    layout->addWidget(heading);
    scroll = identified(QStringLiteral("area-row"), new QScrollArea(this));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The row scrolls sideways without a bar of its own: the wheel either way (an upright one
    // passes to the page once the row is at its end), a swipe, Tab to a tile out of sight (the
    // scroll area brings it into view) and the arrows over its ends move it.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(areaTileHeight);
    scroll->viewport()->installEventFilter(this);
    auto *content = new QWidget(scroll);
    kit::setSurfaceStyle(content, "clear");
    row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OvraSpace::s);
    row->addStretch();
    scroll->setWidget(content);
    kit::setSurfaceStyle(scroll, "transparent");
    // Swipes are followed by hand (followSwipe): a QScroller per row would leave its gesture
    // recognizer behind when the row goes, for as long as the program runs.
    content->installEventFilter(this);

    // The arrows and the fades over the ends are made when tiles first lie out of sight
    // (ensureArrows): most rows fit.
    line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(OvraSpace::xs);
    line->addWidget(scroll, 1);
    layout->addLayout(line);
    QScrollBar *bar = scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        atEnd = bar->maximum() > bar->minimum() && bar->value() == bar->maximum();
        placeArrows();
    });
    // An arrow that shows or hides changes the row's width; a row at its end stays there, so the
    // last tile stays whole in view.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (atEnd)
            bar->setValue(bar->maximum());
        placeArrows();
    });
}

void AreaTilesRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeArrows();
}

void AreaTilesRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The arrows point the way the row moves, which turns with the direction.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeArrows();
}

void AreaTilesRow::scrollBy(int pixels)
{
    QScrollBar *bar = scroll->horizontalScrollBar();
    int target = bar->value() + pixels;
    // Less than a tile left to either end: the arrow goes all the way, so the last tile (the
    // folders) is never more than one press away.
    if (bar->maximum() - target < areaTileWidth)
        target = bar->maximum();
    else if (target - bar->minimum() < areaTileWidth)
        target = bar->minimum();
    bar->setValue(target);
}

void AreaTilesRow::ensureArrows()
{
    if (back)
        return;
    // The arrows tell that more tiles follow and move the row by most of its width. They stand
    // beside the row's ends, not over them, so no tile's count hides under one; they point the
    // way the row moves, so each is drawn for the current direction when placed.
    const auto arrow = [this](const QString &id, int sign) {
        auto *button = identified(id, kit::iconButton(QIcon(), QString(), this));
        button->setFixedSize(40, 40);
        kit::setSurfaceStyle(button, "scrollArrow");
        button->setFocusPolicy(Qt::NoFocus); // Tab reaches every tile already
        button->hide();
        connect(button, &QToolButton::clicked, this,
                [this, sign] { scrollBy(sign * scroll->viewport()->width() * 3 / 4); });
        return button;
    };
    back = arrow(QStringLiteral("area-row-back"), -1);
    onwards = arrow(QStringLiteral("area-row-onwards"), 1);
    leftFade = identified(QStringLiteral("area-row-fade-left"), new EdgeFade(false, scroll));
    rightFade = identified(QStringLiteral("area-row-fade-right"), new EdgeFade(true, scroll));
    line->insertWidget(0, back, 0, Qt::AlignVCenter);
    line->addWidget(onwards, 0, Qt::AlignVCenter);
}

void AreaTilesRow::placeArrows()
{
    const QScrollBar *bar = scroll->horizontalScrollBar();
    if (!back && bar->maximum() <= bar->minimum())
        return; // every tile in sight, and nothing made to say otherwise
    ensureArrows();
    const bool rtl = isRightToLeft();
    for (QToolButton *button : {back, onwards}) {
        const bool forward = button == onwards;
        const bool more = forward ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
        // Onwards is the trailing end: right, or left right to left.
        const bool atRight = forward != rtl;
        button->setIcon(
            QIcon(kit::chevronPixmap(OvraColors::ink, 20, atRight ? Qt::LeftToRight : Qt::RightToLeft)));
        kit::setShown(button, more);
        QWidget *fade = atRight ? rightFade : leftFade;
        const QRect port = scroll->viewport()->geometry();
        fade->setGeometry(atRight ? port.right() + 1 - fadeWidth : port.left(), port.top(), fadeWidth,
                          port.height());
        fade->raise();
        kit::setShown(fade, more);
    }
}

void AreaTilesRow::bringIntoView(QWidget *tile)
{
    const QRect shown(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size());
    const int width = scroll->viewport()->width();
    // How far the tiles must move towards the left for the tile to show whole.
    // Clear of the fade over the end, so that the focused tile shows whole and unfaded.
    int shift = 0;
    if (shown.right() >= width - fadeWidth)
        shift = shown.right() - width + 1 + fadeWidth;
    else if (shown.left() < fadeWidth)
        shift = shown.left() - fadeWidth;
    if (shift == 0)
        return;
    // Right to left the bar runs the other way: its start shows the right end of the row.
    QScrollBar *bar = scroll->horizontalScrollBar();
    bar->setValue(bar->value() + (scroll->isRightToLeft() ? -shift : shift));
}

bool AreaTilesRow::followSwipe(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Only a finger: a mouse keeps its clicks, and the wheel or the arrows move the row for it.
    if (!mouse->device() || mouse->device()->type() != QInputDevice::DeviceType::TouchScreen)
        return false;
    QScrollBar *bar = scroll->horizontalScrollBar();
    const QPointF at = mouse->globalPosition();
    if (type == QEvent::MouseButtonPress) {
        swipeFrom = at;
        swipeStart = bar->value();
        swiping = false;
        return false;
    }
    if (!swipeFrom)
        return false;
    const qreal moved = at.x() - swipeFrom->x();
    if (type == QEvent::MouseMove) {
        if (!swiping && std::abs(moved) < QApplication::startDragDistance())
            return false;
        swiping = true;
        // The row follows the finger; right to left the bar runs the other way.
        bar->setValue(swipeStart + int(std::lround(isRightToLeft() ? moved : -moved)));
        return true;
    }
    const bool swiped = swiping;
    swipeFrom.reset();
    swiping = false;
    if (!swiped)
        return false;
    if (auto *tile = qobject_cast<QAbstractButton *>(watched))
        tile->setDown(false);
    return true;
}

bool AreaTilesRow::eventFilter(QObject *watched, QEvent *event)
{
    if (followSwipe(watched, event))
        return true;
    // The scroll area's own bringing into view goes the wrong way right to left.
    if (event->type() == QEvent::FocusIn)
        if (auto *tile = qobject_cast<AreaTileView *>(watched))
            bringIntoView(tile);
    if (watched == scroll->viewport() && event->type() == QEvent::Resize)
        placeArrows(); // the fades follow the viewport's ends
    if (watched == scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Sideways deltas are the scroll area's own; an upright one (or Shift with it) moves the
        // row while it can move, and passes to the page at the row's end.
        const QPoint delta = wheel->angleDelta();
        if (delta.x() == 0 || (wheel->modifiers() & Qt::ShiftModifier)) {
            const int steps = delta.x() != 0 ? delta.x() : delta.y();
            QScrollBar *bar = scroll->horizontalScrollBar();
            const int before = bar->value();
            bar->setValue(before - steps * areaTileWidth / 120);
            return bar->value() != before;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AreaTilesRow::setTiles(const AppLocalizations &l, const QString &language, const QList<AreaTile> &tiles)
{
    heading->setText(l.areasTitle());
    while (views.size() > tiles.size())
        delete views.takeLast();
    while (views.size() < tiles.size()) {
        auto *view = new AreaTileView(row->parentWidget());
        view->installEventFilter(this);
        row->insertWidget(int(views.size()), view);
        connect(view, &QAbstractButton::clicked, this, [this, view] {
            const AreaTile &tile = view->tile();
            view->setChecked(tile.selected); // the filter decides, not the click
            if (tile.kind == AreaKind::folders)
                emit foldersRequested();
            else
                emit chosen(tile.kind == AreaKind::all ? std::nullopt : tile.category);
        });
        views << view;
    }
    for (int i = 0; i < tiles.size(); ++i)
        views[i]->setTile(l, language, tiles[i]);
}
