/*
 * Picks the button's background at each paint from its current state and stores nothing, so the
 * hover handlers only have to ask for a repaint.
 */
#include "ui/kit/tinted_button.h"

#include "ui/kit/keyboard.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include <QPainter>

void TintedButton::paintEvent(QPaintEvent *)
{
    if (!isEnabled() || (!isDown() && !hasFocus() && !underMouse()))
        return;
    QPainter painter(this);
    // Focused or pressed wins over hovered: a focused button under the mouse gets tint, not mist.
    painter.fillRect(rect(), hasFocus() || isDown() ? OvraColors::tint : OvraColors::mist);
    // A tint alone is too pale to find: focus has the ring too.
    if (kit::hasKeyboardFocus(this))
        kit::paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), OvraRadius::small);
}

void TintedButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void TintedButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}
