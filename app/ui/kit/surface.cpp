/*
 * Paints a white card and its shadow behind one child, which a layout insets; the card outline and
 * the resize-time mask both leave the bottom two pixels to the shadow.
 */
#include "ui/kit/surface.h"

#include "l10n/app_localizations.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// ---------------------------------------------------------------- Surface

Surface::Surface(QWidget *child, QMargins padding, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QVBoxLayout(this);
    // A padding of 16 gives 17 left, top and right, for the border, and 19 below, for border and
    // shadow.
    layout->setContentsMargins(padding + QMargins(1, 1, 1, 3));
    layout->setSpacing(0);
    setChild(child);
}

void Surface::setChild(QWidget *child)
{
    if (content == child)
        return;
    // The replaced child is destroyed once control returns to the event loop, so callers must drop
    // it.
    if (content)
        content->deleteLater();
    content = child;
    if (child)
        layout()->addWidget(child);
}

void Surface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel insets centre the 1 px pen on whole pixels: at height 100 the card spans 0.5 to
    // 97.5.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5);
    // A slight shadow below the card.
    QPainterPath shadow;
    shadow.addRoundedRect(card.translated(0, 2), OvraRadius::card, OvraRadius::card);
    painter.fillPath(shadow, QColor(0x19, 0x25, 0x43, 0x12));
    QPainterPath outline;
    outline.addRoundedRect(card, OvraRadius::card, OvraRadius::card);
    painter.fillPath(outline, Qt::white);
    painter.setPen(QPen(OvraColors::line, 1));
    painter.drawPath(outline);
}

void Surface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content is clipped to the card's rounded outline.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), OvraRadius::card, OvraRadius::card);
    // A mask is in the content's own coordinates, hence the shift by its position.
    if (content && content->geometry().intersects(QRect(0, 0, width(), OvraRadius::card)))
        content->setMask(QRegion(outline.toFillPolygon().toPolygon()).translated(-content->pos()));
}
