#pragma once

#include <QColor>
#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QPixmap>

#include <functional>
#include <initializer_list>

class QPainter;

// A transparent square pixmap of size logical pixels at the screen's pixel ratio.
QPixmap blankIconPixmap(int size);

// A line icon drawn on a 24 by 24 grid at the size asked for. draw gets a painter scaled to the
// grid (flipped for right-to-left when mirrored) with a round 2-unit pen in color and no brush.
QPixmap paintLineIcon(const QColor &color, int size, bool mirrored,
                      const std::function<void(QPainter &)> &draw);

// A closed outline through the corners, in their order.
QPainterPath closedPath(std::initializer_list<QPointF> corners);

// Strokes each line with the painter's pen.
void drawLines(QPainter &painter, std::initializer_list<QLineF> lines);
