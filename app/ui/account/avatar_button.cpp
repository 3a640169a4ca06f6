#include "ui/account/avatar_button.h"

#include "ui/kit/theme.h"

#include <QPainter>

AvatarButton::AvatarButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(96, 96);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void AvatarButton::setBusyState(bool value)
{
    busyState = value;
    setCursor(value ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void AvatarButton::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OvraColors::amber, 3));
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

bool AvatarButton::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return !busyState && d.x() * d.x() + d.y() * d.y() <= 48.0 * 48.0;
}
