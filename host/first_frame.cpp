#include "host/first_frame.h"

#include "ui/kit/progress_ring_paint.h"

#include <QPaintEvent>
#include <QTimer>
#include <QTimerEvent>

FirstFramePage::FirstFramePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("first-frame"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FirstFramePage::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !reported) {
        reported = true;
        // Queued: the frame is on screen once the paint that holds this event is flushed.
        QTimer::singleShot(0, this, &FirstFramePage::painted);
    }
    return handled;
}

QRectF FirstFramePage::ringArea() const
{
    return QRectF(QPointF(width() - ringDiameter, height() - ringDiameter) / 2.0, QSizeF(ringDiameter, ringDiameter));
}

void FirstFramePage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), OvraColors::canvas);
    progress_ring::paint(painter, ringArea(), turning.angle());
}

void FirstFramePage::timerEvent(QTimerEvent *event)
{
    // Each step repaints the ring's square alone (and a pixel round it for the antialiased
    // edge), not the whole window: the steps run while the application library loads.
    if (turning.step(*event))
        update(ringArea().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void FirstFramePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    turning.start(*this, progress_ring::systemReducedMotion());
}

void FirstFramePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    turning.stop(*this);
}
