#include "ui/kit/choice_row.h"

#include "ui/kit/tokens.h"
#include "ui/theme.h"

#include <QPainter>

SheetChoiceRow::SheetChoiceRow(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setMinimumHeight(OvraSpace::target);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SheetChoiceRow::paintEvent(QPaintEvent *)
{
    if (!isDown() && !hasFocus() && !underMouse())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), hasFocus() || isDown() ? OvraColors::tint : OvraColors::mist);
}

void SheetChoiceRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void SheetChoiceRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}
