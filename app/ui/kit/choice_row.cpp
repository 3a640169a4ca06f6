/*
 * Paints a row's background by its state and repaints it as the pointer comes and goes; the row's
 * constructor sets its text, height, cursor and focus rule.
 */
#include "ui/kit/choice_row.h"

#include "ui/kit/tokens.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/theme.h"

#include <QPainter>

void TintedButton::paintEvent(QPaintEvent *)
{
    // An idle or disabled button paints nothing, so what lies behind it shows.
    if (!isEnabled() || (!isDown() && !hasFocus() && !underMouse()))
        return;
    QPainter painter(this);
    painter.fillRect(rect(), hasFocus() || isDown() ? OvraColors::tint : OvraColors::mist);
    // A tint alone is too pale to find: focus has the ring too.
    if (hasFocus())
        kit::paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), OvraRadius::small);
}

void TintedButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // Hover is read only while painting, so the change needs a repaint.
    update();
}

void TintedButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

SheetChoiceRow::SheetChoiceRow(const QString &text, QWidget *parent) : TintedButton(parent)
{
    setText(text);
    setMinimumHeight(OvraSpace::target);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}
