/*
 * Provides the canvas, the scaled painter and the path helpers for icons drawn in code on a
 * 24-unit grid.
 */
#include "ui/kit/line_icon.h"

#include <QGuiApplication>
#include <QPainter>

QPixmap blankIconPixmap(int size)
{
    // At ratio 2 a size of 24 gives 48 by 48 pixels that still lay out as 24; without an
    // application the ratio is 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap paintLineIcon(const QColor &color, int size, bool mirrored,
                      const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap = blankIconPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    if (mirrored) {
        // Together these turn x into 24 - x, so a point at 4 lands at 20, still inside the grid.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return pixmap;
}

QPainterPath closedPath(std::initializer_list<QPointF> corners)
{
    QPainterPath path;
    for (const QPointF &corner : corners) {
        if (path.elementCount() == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    return path;
}

void drawLines(QPainter &painter, std::initializer_list<QLineF> lines)
{
    for (const QLineF &line : lines)
        painter.drawLine(line);
}
