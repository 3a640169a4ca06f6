#include "ui/account/avatar_button.h"
#include "ui/kit/keyboard.h"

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

namespace {

class AvatarRing : public QWidget
{
public:
    explicit AvatarRing(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        kit::paintFocusRing(painter, circle, circle.width() / 2);
    }
};

} // namespace

void AvatarButton::paintEvent(QPaintEvent *) {}

void AvatarButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    if (!ring)
        ring = new AvatarRing(this);
    ring->setGeometry(rect());
    ring->show();
    ring->raise();
}

void AvatarButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    if (ring)
        ring->hide();
}

bool AvatarButton::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return !busyState && d.x() * d.x() + d.y() * d.y() <= 48.0 * 48.0;
}
