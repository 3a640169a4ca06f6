/*
 * Draws the line icons of the deadline screens as strokes, so the same shapes work in other
 * colours, sizes and screen densities. The painter is prepared first: a transparent pixmap, a
 * scale to the 24 unit grid and, if asked, a flip. The shapes that follow can therefore use fixed
 * grid numbers. The QIcon variant wraps the same pixmap.
 */
#include "ui/deadlines/deadline_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

QPixmap deadlinePixmap(DeadlineIcon icon, const QColor &color, int size, bool mirrored)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The buffer is measured in device pixels while painting stays in logical ones: size 22 at
    // ratio 2 gives 44 by 44 pixels that still lay out as 22.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it must be cleared before the painter adds strokes.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24 by 24 grid.
    p.scale(size / 24.0, size / 24.0);
    if (mirrored) {
        // The scale added last acts on a point first, so x becomes 24 - x: the chevron's tip moves
        // from 15.5 to 8.5 and points left.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    // The width is in grid units and scales with the icon: 2 logical pixels at size 24, 1 at size
    // 12.
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case DeadlineIcon::calendar:
        p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case DeadlineIcon::clock:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
        break;
    case DeadlineIcon::edit: {
        QPainterPath path;
        path.moveTo(5, 19);
        path.lineTo(5.8, 15.2);
        path.lineTo(15.5, 5.5);
        path.lineTo(18.5, 8.5);
        path.lineTo(8.8, 18.2);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(13.5, 7.5), QPointF(16.5, 10.5));
        break;
    }
    case DeadlineIcon::remove:
        p.drawLine(QPointF(4.5, 7), QPointF(19.5, 7));
        p.drawLine(QPointF(9.5, 7), QPointF(10, 4.5));
        p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        p.drawLine(QPointF(14, 4.5), QPointF(14.5, 7));
        p.drawRoundedRect(QRectF(6.5, 7, 11, 13), 1.5, 1.5);
        p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
        p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
        break;
    case DeadlineIcon::block:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        // Each end lies about 8.49 units from the centre, so the bar just meets the circle of
        // radius 8.5.
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        break;
    case DeadlineIcon::bell: {
        QPainterPath path;
        path.moveTo(6, 17);
        path.lineTo(6, 11);
        path.cubicTo(6, 7, 8.5, 5, 12, 5);
        path.cubicTo(15.5, 5, 18, 7, 18, 11);
        path.lineTo(18, 17);
        p.drawPath(path);
        p.drawLine(QPointF(4.5, 17), QPointF(19.5, 17));
        p.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
        break;
    }
    case DeadlineIcon::chevron:
        p.drawLine(QPointF(9.5, 6), QPointF(15.5, 12));
        p.drawLine(QPointF(15.5, 12), QPointF(9.5, 18));
        break;
    case DeadlineIcon::plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case DeadlineIcon::download:
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawLine(QPointF(7.5, 10.5), QPointF(12, 15));
        p.drawLine(QPointF(16.5, 10.5), QPointF(12, 15));
        p.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
        break;
    case DeadlineIcon::check:
        p.drawLine(QPointF(5, 12.5), QPointF(10, 17.5));
        p.drawLine(QPointF(10, 17.5), QPointF(19, 7));
        break;
    case DeadlineIcon::search:
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.3, 15.3), QPointF(20, 20));
        break;
    }
    return pixmap;
}

QIcon deadlineIcon(DeadlineIcon icon, const QColor &color, int size, bool mirrored)
{
    return QIcon(deadlinePixmap(icon, color, size, mirrored));
}
