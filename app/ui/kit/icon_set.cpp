/*
 * Turns a KitIcon and a colour into a pixmap or a QIcon. iconPixmap first asks svgFile for a
 * resource path: with one, svgIconPixmap renders the file and tints it; without one, drawIcon
 * strokes the glyph on the painter that paintLineIcon hands it. A new icon therefore needs a case
 * in one of the two switches, and if both have it, the file wins. Nothing is kept between calls,
 * so each call draws again.
 */
#include "ui/kit/icon_set.h"

#include "ui/kit/line_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

// The points run from the top right leftwards round the page. The closing edge from (18, 7) back
// to (14, 3) is the cut corner, which the file glyph completes with a fold through (14, 7).
QPainterPath pageOutline()
{
    return closedPath({{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}});
}

// A null result is the signal to draw the icon with drawIcon instead, so the default must stay
// null for the stroked glyphs.
const char *svgFile(KitIcon icon)
{
    switch (icon) {
    case KitIcon::addPhoto:
        return ":/assets/icons/add-photo.svg";
    case KitIcon::folderOpen:
        return ":/assets/icons/folder-open.svg";
    case KitIcon::eventAvailable:
        return ":/assets/icons/event-available.svg";
    case KitIcon::stop:
        return ":/assets/icons/stop.svg";
    case KitIcon::volumeUp:
        return ":/assets/icons/volume-up.svg";
    case KitIcon::sparkle:
        return ":/assets/icons/auto-awesome.svg";
    case KitIcon::download:
        return ":/assets/icons/download.svg";
    case KitIcon::check:
        return ":/assets/icons/check.svg";
    case KitIcon::language:
        return ":/assets/icons/language.svg";
    case KitIcon::back:
        return ":/assets/icons/back.svg";
    default:
        return nullptr;
    }
}

// Coordinates are grid units, not pixels. An icon without a case here leaves the painter untouched
// and so gives an empty picture rather than an error.
void drawIcon(QPainter &p, KitIcon icon, const QColor &color)
{
    switch (icon) {
    case KitIcon::folder:
        p.drawPath(kit::folderOutline());
        break;
    case KitIcon::folderAll:
        p.drawPath(kit::folderOutline());
        p.drawLine(QPointF(3, 11), QPointF(21, 11));
        break;
    case KitIcon::folderAdd:
        p.drawPath(kit::folderOutline());
        p.drawLine(QPointF(12, 11), QPointF(12, 16));
        p.drawLine(QPointF(9.5, 13.5), QPointF(14.5, 13.5));
        break;
    case KitIcon::upload:
        p.drawLine(QPointF(12, 15), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
        break;
    case KitIcon::cloudUpload: {
        // A cloud of three rounds on a flat base, an arrow rising inside it.
        QPainterPath cloud;
        // The rounds and the base end on the same line, y = 19 (14.5 + 4.5 and 15 + 4), which
        // makes the bottom flat. Uniting them before drawing removes the edges inside the cloud,
        // so only its outer contour is stroked.
        cloud.addEllipse(QPointF(8.5, 14.5), 4.5, 4.5);
        QPainterPath top;
        top.addEllipse(QPointF(13, 11), 5.5, 5.5);
        QPainterPath end;
        end.addEllipse(QPointF(17, 15), 4, 4);
        QPainterPath base;
        base.addRect(QRectF(8.5, 14.5, 8.5, 4.5));
        p.drawPath(cloud.united(top).united(end).united(base).simplified());
        p.drawLine(QPointF(12, 17), QPointF(12, 12));
        p.drawPolyline(QPolygonF({QPointF(9.75, 14.25), QPointF(12, 12), QPointF(14.25, 14.25)}));
        break;
    }
    case KitIcon::paste:
        p.drawRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
        p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(13, 16));
        break;
    case KitIcon::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case KitIcon::clear:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    case KitIcon::file:
        p.drawPath(pageOutline());
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 7), QPointF(18, 7)}));
        break;
    case KitIcon::open:
        p.drawPolyline(
            QPolygonF({QPointF(11, 5), QPointF(5, 5), QPointF(5, 19), QPointF(19, 19), QPointF(19, 13)}));
        p.drawLine(QPointF(12, 12), QPointF(20, 4));
        p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
        break;
    case KitIcon::scan:
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(4, 4), QPointF(8, 4)}));
        p.drawPolyline(QPolygonF({QPointF(16, 4), QPointF(20, 4), QPointF(20, 8)}));
        p.drawPolyline(QPolygonF({QPointF(20, 16), QPointF(20, 20), QPointF(16, 20)}));
        p.drawPolyline(QPolygonF({QPointF(8, 20), QPointF(4, 20), QPointF(4, 16)}));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case KitIcon::photo:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawPolyline(
            QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(14, 16), QPointF(16, 14), QPointF(21, 19)}));
        // The sun is filled, not stroked. The brush and pen change comes last in this case because
        // a line drawn after it would have no pen.
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(16, 8.5), 1.5, 1.5);
        break;
    default:
        break;
    }
}

} // namespace

namespace kit {

// Starts on the left edge below its corner, so the closing piece from (3, 5) to (3, 7) lies in
// line with the first one.
QPainterPath folderOutline()
{
    return closedPath({{3, 7}, {3, 19}, {21, 19}, {21, 8}, {12, 8}, {10, 5}, {3, 5}});
}

QPixmap svgIconPixmap(QSvgRenderer &renderer, int size, bool mirrored, const std::optional<QColor> &tint)
{
    QPixmap pixmap = blankIconPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (mirrored) {
        // Maps x to size - x: at size 24, a point at 3 lands on 21. The shift is needed because
        // the flip alone would put the drawing left of the pixmap.
        p.translate(size, 0);
        p.scale(-1, 1);
    }
    renderer.render(&p, QRectF(0, 0, size, size));
    if (tint) {
        // SourceIn keeps the alpha already drawn and replaces the colour, so smoothed edges stay
        // soft and empty pixels stay empty. It must therefore follow the rendering.
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, size, size), *tint);
    }
    return pixmap;
}

QPixmap iconPixmap(KitIcon icon, const QColor &color, int size, bool mirrored)
{
    // The renderer loads the file anew on each call; a caller that paints often does better to
    // keep the pixmap.
    if (const char *file = svgFile(icon)) {
        QSvgRenderer renderer(QString::fromLatin1(file));
        return svgIconPixmap(renderer, size, mirrored, color);
    }
    return paintLineIcon(color, size, mirrored, [icon, color](QPainter &p) { drawIcon(p, icon, color); });
}

// The icon holds this one pixmap, and QIcon does not enlarge it, so size should be the largest
// size it is shown at.
QIcon icon(KitIcon icon, const QColor &color, int size, bool mirrored)
{
    return QIcon(iconPixmap(icon, color, size, mirrored));
}

} // namespace kit
