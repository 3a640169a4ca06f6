/*
 * Lays out a caption over its value as one row, with a chevron and a highlight when it can be
 * tapped. The focus ring is a widget of its own on an ancestor, because it is larger than the row
 * and Qt clips a child to its parent. paintEvent() brings it up through placeRing(), moves and
 * resizes carry a visible ring along, and losing the focus hides it.
 */
#include "ui/document/info_row.h"

#include "ui/kit/chevron.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// ---- InfoRow

InfoRow::InfoRow(const QString &id, bool taps, QWidget *parent) : TapArea(parent), tappable(taps)
{
    setObjectName(id);
    setMinimumHeight(OvraSpace::target);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, OvraSpace::s, 0, OvraSpace::s);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    label = kit::label(QString(), OvraType::bodySmall(), OvraColors::muted, this);
    value = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, this);
    value->setObjectName(id + QStringLiteral("-value"));
    column->addWidget(label);
    column->addWidget(value);
    row->addLayout(column, 1);
    if (tappable) {
        row->addWidget(kit::chevron(OvraColors::muted, 20, this));
    } else {
        // Only a row that does something is a target.
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover, false);
    }
}

void InfoRow::setTexts(const QString &labelText, const QString &valueText)
{
    // File names and sizes read left to right; they still stand at the start edge.
    const Qt::Alignment start = Qt::AlignAbsolute | Qt::AlignVCenter
                                | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // AlignAbsolute keeps Qt from swapping left and right by the text's own direction.
    label->setAlignment(start);
    value->setAlignment(start);
    label->setText(labelText);
    value->setText(valueText);
    setAccessibleName(labelText + QStringLiteral(": ") + valueText);
}

void InfoRow::paintEvent(QPaintEvent *)
{
    if (!tappable || !(isHovered() || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor overlay = OvraColors::tint;
    overlay.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(overlay);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), OvraRadius::small, OvraRadius::small);
    // Gaining the focus repaints the row, and this call is where the ring first appears; the other
    // handlers only move or hide it.
    placeRing();
}

namespace {

// The ring round an information row, 8 px beyond its sides and 4 px beyond its top and bottom:
// the inner band stands 3 px clear of texts that run to the row's edges (in Persian the first
// letter stands at the right edge).
constexpr int ringSide = 8;
constexpr int ringEnd = 4;

// Draws the ring alone and lets mouse events through to the widgets it overlaps.
class InfoRowRing : public QWidget
{
public:
    explicit InfoRowRing(QWidget *host) : QWidget(host)
    {
        setObjectName(QStringLiteral("info-row-focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        kit::paintFocusRing(p, QRectF(rect()), OvraRadius::small + ringEnd);
    }
};

} // namespace

void InfoRow::placeRing()
{
    const bool shown = kit::hasKeyboardFocus(this) && isVisible();
    if (!shown) {
        if (ring)
            ring->hide();
        return;
    }
    // A row of 300 by 48 gets a ring area of 316 by 56 that starts at (-8, -4).
    const QRect area = rect().adjusted(-ringSide, -ringEnd, ringSide, ringEnd);
    QWidget *host = parentWidget();
    // Takes the nearest ancestor that holds the whole ring, so that none of it is cut off, or the
    // window if none does.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        host = up;
        if (up->isWindow() || up->rect().contains(QRect(mapTo(up, area.topLeft()), area.size())))
            break;
    }
    if (!host)
        return;
    // The fitting ancestor can change with the layout. Deleting the ring empties its pointer, so
    // the check below makes a new one in the right host.
    if (ring && ring->parentWidget() != host) {
        delete ring.data();
    }
    if (!ring) {
        ring = new InfoRowRing(host);
        // The host owns the ring, so it would outlive the row without this.
        connect(this, &QObject::destroyed, ring, &QObject::deleteLater);
    }
    const QRect placed(mapTo(host, area.topLeft()), area.size());
    // This runs during painting, so the ring is touched only when its place differs.
    if (ring->geometry() != placed)
        ring->setGeometry(placed);
    if (!ring->isVisible()) {
        ring->show();
        ring->raise();
    }
}

void InfoRow::focusOutEvent(QFocusEvent *event)
{
    TapArea::focusOutEvent(event);
    if (ring)
        ring->hide();
}

void InfoRow::moveEvent(QMoveEvent *event)
{
    TapArea::moveEvent(event);
    if (ring && ring->isVisible())
        placeRing();
}

void InfoRow::resizeEvent(QResizeEvent *event)
{
    TapArea::resizeEvent(event);
    if (ring && ring->isVisible())
        placeRing();
}
