#include "ui/workspace/library_overview.h"
#include "ui/kit/keyboard.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/number_format.h"
#include "ui/kit/chevron.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/document_dialogs.h"
#include "ui/document_kit/document_list.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/filed_card_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int tileWidth = 132;
// A tile widens for a longer label up to this; beyond, the label is cut.
constexpr int maxTileWidth = 200;
constexpr int tilePad = 12;
constexpr int tileHeight = 92;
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

AreaTileView::AreaTileView(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    selecting = new QVariantAnimation(this);
    selecting->setDuration(selectionMs);
    selecting->setEasingCurve(QEasingCurve::OutCubic);
    connect(selecting, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        selectedLook = v.toReal();
        update();
    });
}

namespace {
QColor mixed(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}
} // namespace

void AreaTileView::setTile(const AppLocalizations &l, const QString &language, const AreaTile &tile)
{
    const QString before = objectName();
    const bool wasSelected = shown.selected;
    shown = tile;
    switch (tile.kind) {
    case AreaKind::all:
        label = l.areaAll();
        setObjectName(QStringLiteral("area-all"));
        break;
    case AreaKind::category:
        label = categoryLabel(l, tile.category.value_or(QString()));
        setObjectName(QStringLiteral("area-") + tile.category.value_or(QString()));
        break;
    case AreaKind::folders:
        label = tile.folderName.value_or(l.myFolders());
        setObjectName(QStringLiteral("area-folders"));
        break;
    }
    count = tile.count ? formatDecimal(language, *tile.count) : QString();
    // The same tile changing its selection moves to the new look; a tile that stands for
    // something else now (or under reduced motion) shows it at once.
    const qreal target = tile.selected ? 1.0 : 0.0;
    const bool sameTile = before == objectName();
    if (sameTile && wasSelected == tile.selected && selecting->state() == QAbstractAnimation::Running) {
        // Shown again while its change runs: the change goes on.
    } else if (sameTile && wasSelected != tile.selected && isVisible()
               && !PlatformPrefs::current().reducedMotion()) {
        selecting->stop();
        selecting->setStartValue(selectedLook);
        selecting->setEndValue(target);
        selecting->start();
    } else {
        selecting->stop();
        selectedLook = target;
    }
    setChecked(tile.selected);
    setProperty("selected", tile.selected);
    setAccessibleName(tile.count ? l.areaTileSemantics(label, int(*tile.count)) : label);
    setText(label);
    updateGeometry();
    update();
}

QSize AreaTileView::sizeHint() const
{
    // The label stands on one line: the tile takes the width it needs, within bounds.
    const int needed = QFontMetrics(OvraType::bodyMedium().font()).horizontalAdvance(label) + 2 * tilePad + 1;
    return {std::clamp(needed, tileWidth, maxTileWidth), tileHeight};
}

void AreaTileView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(r, OvraRadius::medium, OvraRadius::medium);
    const qreal look = selectedLook;
    p.fillPath(outline, mixed(QColor(Qt::white), OvraColors::ink, look));
    p.setPen(QPen(mixed(OvraColors::line, OvraColors::ink, look), 1));
    p.drawPath(outline);
    // The one focus ring, on the white tile and the dark selected one alike.
    if (hasFocus())
        kit::paintFocusRing(p, QRectF(rect()), OvraRadius::medium + 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pad = tilePad;
    QRect square(rtl ? width() - pad - 28 : pad, pad, 28, 28);
    const std::optional<QString> categoryKey = shown.kind == AreaKind::category ? shown.category
                                                                                : std::optional<QString>();
    QPainterPath sq;
    sq.addRoundedRect(square, 6, 6);
    p.fillPath(sq, OvraColors::category(categoryKey));
    p.setPen(QPen(OvraColors::ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF glyph = QRectF(square).adjusted(7, 7, -7, -7); // 14 × 14
    if (shown.kind == AreaKind::all) {
        // A grid of four.
        const qreal cell = (glyph.width() - 3) / 2;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRoundedRect(QRectF(glyph.left() + col * (cell + 3), glyph.top() + row * (cell + 3),
                                         cell, cell),
                                  1, 1);
    } else if (shown.kind == AreaKind::folders) {
        // An open folder: the back with its tab, the front leaning forward.
        QPainterPath back;
        back.moveTo(glyph.left(), glyph.bottom());
        back.lineTo(glyph.left(), glyph.top() + 1);
        back.lineTo(glyph.left() + 5, glyph.top() + 1);
        back.lineTo(glyph.left() + 7, glyph.top() + 3);
        back.lineTo(glyph.right() - 1, glyph.top() + 3);
        back.lineTo(glyph.right() - 1, glyph.top() + 6);
        p.drawPath(back);
        QPainterPath front;
        front.moveTo(glyph.left(), glyph.bottom());
        front.lineTo(glyph.left() + 2.5, glyph.top() + 6);
        front.lineTo(glyph.right() + 0.5, glyph.top() + 6);
        front.lineTo(glyph.right() - 2, glyph.bottom());
        front.closeSubpath();
        p.drawPath(front);
    } else {
        // A document.
        paintDocumentMark(p, QRectF(glyph.center().x() - 5.5, glyph.top(), 11, glyph.height()));
    }
    const QColor ink = mixed(OvraColors::ink, QColor(Qt::white), look);
    p.setPen(ink);
    if (!count.isEmpty()) {
        p.setFont(OvraType::titleLarge().font());
        const QRect countRect(rtl ? pad : square.right() + 8, pad, width() - 2 * pad - 36, 28);
        p.drawText(countRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), count);
    }
    p.setFont(OvraType::bodyMedium().font());
    const QFontMetrics metrics(p.font());
    const QRect labelRect(pad, height() - pad - metrics.height(), width() - 2 * pad, metrics.height());
    p.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               metrics.elidedText(label, Qt::ElideRight, labelRect.width()));
}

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
    scroll->setFixedHeight(tileHeight);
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
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(OvraSpace::xs);
    line->addWidget(back, 0, Qt::AlignVCenter);
    line->addWidget(scroll, 1);
    line->addWidget(onwards, 0, Qt::AlignVCenter);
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
    if (bar->maximum() - target < tileWidth)
        target = bar->maximum();
    else if (target - bar->minimum() < tileWidth)
        target = bar->minimum();
    bar->setValue(target);
}

void AreaTilesRow::placeArrows()
{
    const QScrollBar *bar = scroll->horizontalScrollBar();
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
            bar->setValue(before - steps * tileWidth / 120);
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

SearchIncompleteHint::SearchIncompleteHint(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("search-incomplete-hint"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
}

void SearchIncompleteHint::refresh(const AppLocalizations &l)
{
    setAccessibleName(l.searchIncompleteHint());
    // The icon and the text are made when the hint first shows: most searches are complete, and
    // the main screen starts without one.
    if (!text) {
        if (isHidden())
            return;
        auto *row = static_cast<QHBoxLayout *>(layout());
        auto *icon = identified(QStringLiteral("search-incomplete-icon"), new QLabel(this));
        icon->setPixmap(kit::iconPixmap(KitIcon::info, OvraColors::muted, 18));
        row->addWidget(icon, 0, Qt::AlignTop);
        text = identified(QStringLiteral("search-incomplete-text"),
                          kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, this));
        row->addWidget(text, 1);
        icon->show();
        text->show();
    }
    text->setText(l.searchIncompleteHint());
}

WorkspaceCard::WorkspaceCard(AppController &owner, QWidget *parent) : QWidget(parent), controller(owner)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void WorkspaceCard::clear()
{
    delete reading;
    delete unreadable;
    delete filed;
    shownKey.clear();
}

bool WorkspaceCard::showsCard() const
{
    return reading || unreadable || filed;
}

void WorkspaceCard::refresh()
{
    if (!controller.deadlinesActive()) {
        clear();
        setVisible(false);
        return;
    }
    const FiledCardTracker &tracker = controller.uploads().filedCards();
    const std::optional<FiledCard> card = tracker.card();
    const AppLocalizations &l = AppLocalizations::of(this);
    if (!card) {
        if (tracker.readingCount() == 0) {
            clear();
            setVisible(false);
            return;
        }
        if (!reading) {
            clear();
            reading = new ReadingCard(this);
            layout->addWidget(reading);
        }
        shownKey = QStringLiteral("reading");
        reading->setCount(l, tracker.readingCount());
        setVisible(true);
        return;
    }
    const QString id = card->document.id;
    if (card->failed) {
        const QString key = QStringLiteral("unreadable-card-") + id;
        if (shownKey != key || !unreadable) {
            clear();
            unreadable = new UnreadableCard(this);
            connect(unreadable, &UnreadableCard::retryRequested, this, [this] {
                if (canRetry)
                    emit retryRequested();
            });
            connect(unreadable, &UnreadableCard::closeRequested, &controller.uploads(),
                    &Uploads::dismissFiledCard);
            layout->addWidget(unreadable);
            shownKey = key;
        }
        unreadable->setDocument(l, card->document, canRetry);
        setVisible(true);
        return;
    }
    const QString key = QStringLiteral("filed-card-") + id;
    if (shownKey != key || !filed) {
        clear();
        filed = new FiledCardView(controller, card->document, this);
        connect(filed, &FiledCardView::openRequested, this, &WorkspaceCard::openRequested);
        connect(filed, &FiledCardView::openSuggestionsRequested, this,
                &WorkspaceCard::openSuggestionsRequested);
        connect(filed, &FiledCardView::deadlinesRequested, this, &WorkspaceCard::deadlinesRequested);
        connect(filed, &FiledCardView::focusAddRequested, this, &WorkspaceCard::focusAddRequested);
        layout->addWidget(filed);
        shownKey = key;
    }
    // The cards waiting behind this one are more documents to come, as those still being read.
    filed->setCard(card->document, tracker.readingCount() + tracker.waitingCount());
    setVisible(true);
}
