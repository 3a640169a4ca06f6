#include "ui/kit/tap_area.h"
#include "ui/kit/keyboard.h"

#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

TapArea::TapArea(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
}

void TapArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void TapArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // A held key taps once: its repeats would open the same sheet again and again.
        if (!event->isAutoRepeat())
            emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TapArea::paintEvent(QPaintEvent *)
{
    // A row that stands for a field (a date to choose) is outlined in the danger colour while
    // kit::bindFieldError puts it in error, as a text field is.
    const bool error = property("fieldState").toString() == QLatin1String("error");
    if (!hovered && !hasFocus() && !error)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered || hasFocus()) {
        QColor overlay = OvraColors::tint;
        overlay.setAlphaF(hasFocus() ? 0.5 : 0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(rect(), OvraRadius::small, OvraRadius::small);
    }
    // A tint alone is too pale to find: focus has the ring too.
    if (kit::hasKeyboardFocus(this) && !error)
        kit::paintFocusRing(painter, QRectF(rect()), OvraRadius::small);
    if (error) {
        painter.setPen(QPen(OvraColors::danger, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), OvraRadius::small, OvraRadius::small);
    }
}

void TapArea::enterEvent(QEnterEvent *)
{
    hovered = true;
    update();
}

void TapArea::leaveEvent(QEvent *)
{
    hovered = false;
    update();
}
