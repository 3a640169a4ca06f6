/*
 * Paints an antialiased, brand-coloured ellipse that fills the widget, a circle when the widget is
 * square.
 */
#include "ui/account/badge_disc.h"

#include "ui/kit/theme.h"

#include <QPainter>

void BadgeDisc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OvraColors::brand);
    painter.drawEllipse(rect());
}
