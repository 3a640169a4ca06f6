/*
 * Produces the glyphs by two routes. Those that another icon set already draws are forwarded to it
 * and returned at once; the rest go through paintLineIcon with a callback into the local switch,
 * using a 24 by 24 coordinate box. One glyph mixes both routes by laying a tick over a borrowed
 * calendar pixmap, which is why the local switch also receives colour, size and mirroring.
 */
#include "ui/domain/document_icons.h"

#include "ui/domain/deadline_icons.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawIcon(QPainter &p, DocumentIcon icon, const QColor &color, int size, bool mirrored)
{
    switch (icon) {
    case DocumentIcon::back:
        p.drawLine(QPointF(20, 12), QPointF(4, 12));
        p.drawPolyline(QPolygonF({QPointF(10, 6), QPointF(4, 12), QPointF(10, 18)}));
        break;
    case DocumentIcon::more:
        // Dots are filled shapes, so the brush takes the colour and the pen is switched off; an
        // outline would make them larger than their radius of 2.
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (double x : {5.0, 12.0, 19.0})
            p.drawEllipse(QPointF(x, 12), 2, 2);
        break;
    case DocumentIcon::folderMove:
        p.drawPath(kit::folderOutline());
        p.drawLine(QPointF(8, 13.5), QPointF(15, 13.5));
        p.drawPolyline(QPolygonF({QPointF(12.5, 11), QPointF(15, 13.5), QPointF(12.5, 16)}));
        break;
    case DocumentIcon::folderCopy:
        p.drawPath(kit::folderOutline());
        p.drawLine(QPointF(12, 10.5), QPointF(12, 16.5));
        p.drawPolyline(QPolygonF({QPointF(9.5, 14), QPointF(12, 16.5), QPointF(14.5, 14)}));
        break;
    case DocumentIcon::printer:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case DocumentIcon::calendarCheck:
        // The calendar pixmap already has its final size and mirroring, so it must be drawn
        // without the current transform or it would be scaled a second time. The scale set
        // afterwards brings back the 24-unit box for the tick: at size 48 the factor is 2 and
        // (8.5, 15) lands on (17, 30). The tick comes last to lie on top, and is not flipped.
        p.resetTransform();
        p.drawPixmap(0, 0, deadlinePixmap(DeadlineIcon::calendar, color, size, mirrored));
        p.scale(size / 24.0, size / 24.0);
        p.drawPolyline(QPolygonF({QPointF(8.5, 15), QPointF(11, 17.5), QPointF(15.5, 13)}));
        break;
    case DocumentIcon::share:
        p.drawPolyline(QPolygonF({QPointF(8, 8), QPointF(12, 4), QPointF(16, 8)}));
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(5, 20), QPointF(19, 20), QPointF(19, 12)}));
        break;
    case DocumentIcon::error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        break;
    case DocumentIcon::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        p.drawPolyline(
            QPolygonF({QPointF(5, 16), QPointF(4, 16), QPointF(4, 3), QPointF(16, 3), QPointF(16, 5)}));
        break;
    case DocumentIcon::clip: {
        // One continuous wire. Path angles are whole degrees and a negative sweep runs clockwise,
        // so the first arc goes from (16, 16) through the bottom (12, 20) to (8, 16). arcTo joins
        // the current point to the arc's start with a line, here from (8, 6) to (8, 5).
        QPainterPath path;
        path.moveTo(16, 7);
        path.lineTo(16, 16);
        path.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        path.lineTo(8, 6);
        path.arcTo(QRectF(8, 2, 6, 6), 180, -180);
        path.lineTo(14, 15);
        path.arcTo(QRectF(10, 13, 4, 4), 0, -180);
        path.lineTo(10, 7);
        p.drawPath(path);
        break;
    }
    case DocumentIcon::search:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case DocumentIcon::people:
        p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
        // drawArc counts in sixteenths of a degree, unlike arcTo: 180 * 16 is a half turn, giving
        // the upper half of the ellipse as shoulders.
        p.drawArc(QRectF(3, 14, 12, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(17, 9), 2.5, 2.5);
        p.drawArc(QRectF(14, 14.5, 8, 8), 0, 180 * 16);
        break;
    // Reached by the values that documentPixmap forwards before it calls paintLineIcon.
    default:
        break;
    }
}

} // namespace

QPixmap documentPixmap(DocumentIcon icon, const QColor &color, int size, bool mirrored)
{
    // The glyphs the deadline screens and the kit draw already.
    switch (icon) {
    case DocumentIcon::pencil:
        return deadlinePixmap(DeadlineIcon::edit, color, size, mirrored);
    case DocumentIcon::dustbin:
        return deadlinePixmap(DeadlineIcon::remove, color, size, mirrored);
    case DocumentIcon::event:
        return deadlinePixmap(DeadlineIcon::calendar, color, size, mirrored);
    case DocumentIcon::info:
        return kit::iconPixmap(KitIcon::info, color, size, mirrored);
    default:
        break;
    }
    // A new value that another set draws belongs in the switch above; one drawn here needs a case
    // in drawIcon, or it adds no strokes.
    return paintLineIcon(color, size, mirrored, [icon, color, size, mirrored](QPainter &p) {
        drawIcon(p, icon, color, size, mirrored);
    });
}

QIcon documentIcon(DocumentIcon icon, const QColor &color, int size, bool mirrored)
{
    return QIcon(documentPixmap(icon, color, size, mirrored));
}
