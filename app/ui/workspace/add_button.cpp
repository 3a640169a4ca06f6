/*
 * Paints a round button with a plus sign and scales it in and out. setShown records the wanted
 * state in isShown and cuts off mouse and focus at once, while the animation moves currentScale,
 * which paintEvent draws with. The widget itself is hidden when the shrinking has finished.
 */
#include "ui/workspace/add_button.h"

#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QPainter>
#include <QVariantAnimation>

AddButton::AddButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("add-document"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
    scaleAnimation = new QVariantAnimation(this);
    scaleAnimation->setObjectName(QStringLiteral("add-document-scale"));
    scaleAnimation->setDuration(scaleMs);
    connect(scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        currentScale = v.toReal();
        update();
    });
    // Stopping an animation does not emit finished, so a reversed shrink never hides the button.
    // The check keeps the button visible when growing ends.
    connect(scaleAnimation, &QVariantAnimation::finished, this, [this] {
        if (!isShown)
            setVisible(false);
    });
}

void AddButton::setShown(bool visible)
{
    if (visible == isShown)
        return;
    isShown = visible;
    // Out of reach at once; only the picture shrinks.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    setFocusPolicy(visible ? Qt::StrongFocus : Qt::NoFocus);
    // The NoFocus policy only prevents gaining focus later; focus already held must be given up
    // here.
    if (!visible && hasFocus())
        clearFocus();
    scaleAnimation->stop();
    const qreal target = visible ? 1.0 : 0.0;
    // Nothing would be seen of a shrink while the button is not visible, so it takes its final
    // state directly.
    if (PlatformPrefs::current().reducedMotion() || (!visible && !isVisible())) {
        currentScale = target;
        setVisible(visible);
        update();
        return;
    }
    // Must be visible before growing starts, or the growth would not be painted.
    if (visible)
        setVisible(true);
    scaleAnimation->setEasingCurve(visible ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    // Starts from the scale on screen, so a reversal does not jump: shown again at 0.4, it grows
    // from 0.4 to 1.
    scaleAnimation->setStartValue(currentScale);
    scaleAnimation->setEndValue(target);
    scaleAnimation->start();
}

void AddButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void AddButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void AddButton::paintEvent(QPaintEvent *)
{
    if (currentScale <= 0.0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales about the centre instead of the top left corner: at 64 px and scale 0.5 the corner
    // (0, 0) lands on (16, 16).
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(currentScale, currentScale);
    p.translate(-width() / 2.0, -height() / 2.0);
    // Leaves a 52 px circle in the 64 px widget; the margin holds the focus ring and the shadow,
    // which reaches 2 px lower.
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    const bool enabled = isEnabled();
    // Ink outside, amber inside, the inner tone touching the circle.
    if (kit::hasKeyboardFocus(this) && enabled)
        kit::paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), (width() - 4) / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(r.translated(0, 2));
    p.setBrush(!enabled ? OvraColors::disabledFill : isDown() ? OvraColors::brandDeep : OvraColors::brand);
    p.drawEllipse(r);
    p.setPen(QPen(enabled ? QColor(Qt::white) : OvraColors::disabledInk, 3, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    p.drawLine(QPointF(c.x() - 10, c.y()), QPointF(c.x() + 10, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 10), QPointF(c.x(), c.y() + 10));
}
