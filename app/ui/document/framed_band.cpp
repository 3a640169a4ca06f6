/*
 * Paints the whole band itself, as WA_OpaquePaintEvent demands: white first, then a one-pixel line
 * in the first or last row.
 */
#include "ui/document/framed_band.h"

#include "ui/kit/theme.h"

#include <QPainter>

// ---- FramedBand

FramedBand::FramedBand(Edge edge, QWidget *parent) : QWidget(parent), edge(edge)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FramedBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int y = edge == Edge::top ? 0 : height() - 1;
    p.fillRect(QRect(0, y, width(), 1), OvraColors::line);
}
