#include "ui/kit/chevron.h"

#include <QEvent>
#include <QPainter>

ChevronMark::ChevronMark(const QColor &color, int size, QWidget *parent)
    : QWidget(parent), ink(color), side(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ChevronMark::setColor(const QColor &color)
{
    if (ink == color)
        return;
    ink = color;
    update();
}

QSize ChevronMark::sizeHint() const
{
    return {side, side};
}

void ChevronMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24 by 24 grid, the point on the right; mirrored for right to left.
    p.scale(width() / 24.0, height() / 24.0);
    if (pointsLeft()) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
}

void ChevronMark::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
}

namespace kit {

ChevronMark *chevron(const QColor &color, int size, QWidget *parent)
{
    return new ChevronMark(color, size, parent);
}

} // namespace kit
