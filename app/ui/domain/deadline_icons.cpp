/*
 * Draws each glyph from strokes placed in a 24 by 24 coordinate box and delivers it as a pixmap or
 * icon of the requested size. The pixmap function passes paintLineIcon a callback that runs the
 * glyph switch, so the switch holds only coordinates, and the icon function wraps the finished
 * pixmap. An enum value without a case adds no strokes.
 */
#include "ui/domain/deadline_icons.h"

#include "ui/kit/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawIcon(QPainter &p, DeadlineIcon icon)
{
    // No case changes the pen or brush, so every glyph keeps the look set up by the caller.
    switch (icon) {
    case DeadlineIcon::calendar:
        p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        drawLines(p, {{4, 10, 20, 10}, {8, 3, 8, 7}, {16, 3, 16, 7}});
        break;
    case DeadlineIcon::clock:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        drawLines(p, {{12, 7, 12, 12}, {12, 12, 15.5, 14}});
        break;
    case DeadlineIcon::edit:
        p.drawPath(closedPath({{5, 19}, {5.8, 15.2}, {15.5, 5.5}, {18.5, 8.5}, {8.8, 18.2}}));
        p.drawLine(QPointF(13.5, 7.5), QPointF(16.5, 10.5));
        break;
    case DeadlineIcon::remove:
        drawLines(p, {{4.5, 7, 19.5, 7}, {9.5, 7, 10, 4.5}, {10, 4.5, 14, 4.5}, {14, 4.5, 14.5, 7}});
        p.drawRoundedRect(QRectF(6.5, 7, 11, 13), 1.5, 1.5);
        drawLines(p, {{10, 10.5, 10, 16.5}, {14, 10.5, 14, 16.5}});
        break;
    case DeadlineIcon::block:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        // The slash ends on the rim: (6, 18) lies about 8.49 from the centre, against a radius of
        // 8.5.
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        break;
    case DeadlineIcon::bell: {
        QPainterPath path;
        // The outline stays open between (18, 17) and (6, 17); the wider line drawn afterwards at
        // y = 17 closes it.
        path.moveTo(6, 17);
        path.lineTo(6, 11);
        path.cubicTo(6, 7, 8.5, 5, 12, 5);
        path.cubicTo(15.5, 5, 18, 7, 18, 11);
        path.lineTo(18, 17);
        p.drawPath(path);
        drawLines(p, {{4.5, 17, 19.5, 17}, {10.5, 20, 13.5, 20}});
        break;
    }
    case DeadlineIcon::plus:
        drawLines(p, {{12, 5, 12, 19}, {5, 12, 19, 12}});
        break;
    case DeadlineIcon::download:
        drawLines(p, {{12, 4, 12, 15}, {7.5, 10.5, 12, 15}, {16.5, 10.5, 12, 15}, {5, 19.5, 19, 19.5}});
        break;
    case DeadlineIcon::check:
        drawLines(p, {{5, 12.5, 10, 17.5}, {10, 17.5, 19, 7}});
        break;
    case DeadlineIcon::search:
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        // The handle starts just outside the lens, whose rim crosses the diagonal near 15.1.
        p.drawLine(QPointF(15.3, 15.3), QPointF(20, 20));
        break;
    }
}

} // namespace

QPixmap deadlinePixmap(DeadlineIcon icon, const QColor &color, int size, bool mirrored)
{
    return paintLineIcon(color, size, mirrored, [icon](QPainter &p) { drawIcon(p, icon); });
}

QIcon deadlineIcon(DeadlineIcon icon, const QColor &color, int size, bool mirrored)
{
    return QIcon(deadlinePixmap(icon, color, size, mirrored));
}
