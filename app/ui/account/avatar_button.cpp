/*
 * A round 96-pixel button that paints nothing itself: what lies over it gives the look, while it
 * supplies focus, cursor and click area.
 */
#include "ui/account/avatar_button.h"
#include "ui/kit/keyboard.h"

#include "ui/kit/theme.h"

AvatarButton::AvatarButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(96, 96);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The picture lies over the button: the ring is drawn above it.
    kit::overlayFocusRing(
        this, [this] { return rect(); }, true);
}

void AvatarButton::setBusyState(bool value)
{
    busyState = value;
    setCursor(value ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void AvatarButton::paintEvent(QPaintEvent *) {}

bool AvatarButton::hitButton(const QPoint &pos) const
{
    // Clicks count only within 48 pixels of the centre: (5, 5) gives 43² + 43² = 3698, above 2304,
    // and misses.
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return !busyState && d.x() * d.x() + d.y() * d.y() <= 48.0 * 48.0;
}
