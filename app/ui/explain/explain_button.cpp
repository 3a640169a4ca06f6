/*
 * Paints a round button by hand and reports clicks on it, while keyboard focus stays with another
 * widget. An event filter on that widget triggers a repaint when its focus changes, and the
 * painting then shows the focus ring on its behalf. The active, done and pressed states all feed
 * the paint routine, so each change ends in a repaint. Activity also decides whether a click emits
 * the signal, and its colour change is animated.
 */
#include "ui/explain/explain_button.h"

#include "app_controller.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/widgets.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QVariantAnimation>

namespace {

// The sparkle of the Explain button, drawn in a 24 by 24 box.
QPainterPath sparkle()
{
    QPainterPath path;
    // Walks eight points clockwise, alternating tips and waist corners; a small waist gives thin
    // rays. The large star has its top tip at (9.5, 4) and its next corner at (11.4, 9.1).
    auto star = [&path](QPointF centre, double radius, double waist) {
        path.moveTo(centre.x(), centre.y() - radius);
        path.lineTo(centre.x() + waist, centre.y() - waist);
        path.lineTo(centre.x() + radius, centre.y());
        path.lineTo(centre.x() + waist, centre.y() + waist);
        path.lineTo(centre.x(), centre.y() + radius);
        path.lineTo(centre.x() - waist, centre.y() + waist);
        path.lineTo(centre.x() - radius, centre.y());
        path.lineTo(centre.x() - waist, centre.y() - waist);
        path.closeSubpath();
    };
    star(QPointF(9.5, 11), 7, 1.9);
    star(QPointF(18, 5), 3, 0.9);
    star(QPointF(18, 17), 3, 0.9);
    return path;
}

} // namespace

// ---- ExplainButton

ExplainButton::ExplainButton(bool active, bool done, QWidget *focusSource, QWidget *parent)
    : QWidget(parent), isActive(active), isDone(done)
{
    // A click must not pull the focus away from the widget whose focus this button displays.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    baseFill = isActive ? OvraColors::brand : OvraColors::disabledFill;
    colour = new QVariantAnimation(this);
    colour->setDuration(200);
    connect(colour, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        baseFill = value.value<QColor>();
        update();
    });
    setFocusSource(focusSource);
}

QSize ExplainButton::sizeHint() const
{
    // The margin has to hold everything painted outside the circle, since a widget clips at its
    // edge. The badge reaches furthest, 8 beyond the side.
    return QSize(diameter + 2 * margin, diameter + 2 * margin);
}

QRect ExplainButton::circle() const
{
    return QRect(margin, margin, diameter, diameter);
}

void ExplainButton::setActive(bool active)
{
    const bool was = isActive;
    isActive = active;
    // Only a real change starts the animation, so repeated calls with the same value leave the
    // colour alone.
    if (was != isActive)
        animateColour();
}

void ExplainButton::setDone(bool done)
{
    isDone = done;
    update();
}

void ExplainButton::setFocusSource(QWidget *focusSource)
{
    // The filter leaves the old widget before the pointer is replaced; afterwards there would be
    // no way to reach it.
    if (focusOrigin)
        focusOrigin->removeEventFilter(this);
    focusOrigin = focusSource;
    if (focusOrigin)
        focusOrigin->installEventFilter(this);
    update();
}

bool ExplainButton::focused() const
{
    return focusOrigin && focusOrigin->hasFocus();
}

void ExplainButton::animateColour()
{
    const QColor target = isActive ? OvraColors::brand : OvraColors::disabledFill;
    // Stopping first and starting from baseFill lets a change in mid-animation continue from the
    // colour on screen instead of jumping. With reduced motion the target is set directly.
    colour->stop();
    if (PlatformPrefs::current().reducedMotion()) {
        baseFill = target;
        update();
        return;
    }
    colour->setStartValue(baseFill);
    colour->setEndValue(target);
    colour->start();
}

bool ExplainButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == focusOrigin && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is passed on, so the watched widget handles its focus as usual.
    return QWidget::eventFilter(watched, event);
}

void ExplainButton::mousePressEvent(QMouseEvent *event)
{
    pressed = event->button() == Qt::LeftButton;
    update();
}

void ExplainButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the widget's rectangle, margin
    // included; dragging out before the release cancels it. An inactive button takes the click but
    // emits nothing.
    const bool activate = pressed && event->button() == Qt::LeftButton
                          && rect().contains(event->position().toPoint());
    pressed = false;
    update();
    if (activate && isActive)
        emit activated();
}

void ExplainButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF c = QRectF(circle());
    const bool focus = focused();

    // Behind the whole button: a white disc 3 px outside, with a border in the text colour when
    // the focus is on the caller's focus widget.
    painter.setPen(focus ? QPen(OvraColors::ink, 2) : Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(c.adjusted(-3, -3, 3, 3));

    // Elevation 3: a soft shadow in the text colour at 25 %.
    painter.setPen(Qt::NoPen);
    // Three faint discs from large to small: the first is moved down 2.4 and grown by 1.8, the
    // last moved 0.8 and grown by 0.6. Their overlap makes the edge fade.
    for (int i = 3; i >= 1; --i) {
        QColor shadow = OvraColors::ink;
        shadow.setAlphaF(0.25 / 3);
        painter.setBrush(shadow);
        painter.drawEllipse(c.translated(0, i * 0.8).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
    }
    QColor fill = baseFill;
    // An inactive button shows no pressed colour, as the click will do nothing.
    if (pressed && isActive)
        fill = OvraColors::brandDeep;
    painter.setBrush(fill);
    painter.drawEllipse(c);

    // The sparkle, 26 px.
    painter.save();
    // 13 is half of the 26 px drawn size. Moving before scaling keeps that offset in widget
    // pixels.
    painter.translate(c.center() - QPointF(13, 13));
    painter.scale(26.0 / 24.0, 26.0 / 24.0);
    painter.fillPath(sparkle(), isActive ? QColor(Qt::white) : OvraColors::disabledInk);
    painter.restore();

    if (focus) {
        painter.setPen(QPen(OvraColors::amber, 3));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1.5 is half the pen width, so the ring's outer edge meets the circle's
        // edge.
        painter.drawEllipse(c.adjusted(1.5, 1.5, -1.5, -1.5));
    }

    if (isDone) {
        // The done badge at the top end corner: 6 above and 8 beyond the circle.
        const double size = 19;
        // x is the badge's left edge: in a left-to-right layout it lies 11 inside the circle's
        // right edge (8 - 19), in a right-to-left one 8 outside the left edge.
        const double x = isRightToLeft() ? c.left() - 8 : c.right() + 8 - size;
        const QRectF badge(x, c.top() - 6, size, size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(badge);
        QPen tick(OvraColors::brand, 2.2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        // The tick is placed relative to the badge centre, so it follows the badge to either side
        // without being mirrored.
        const QPointF o = badge.center();
        QPainterPath check;
        check.moveTo(o + QPointF(-4.5, 0.2));
        check.lineTo(o + QPointF(-1.4, 3.2));
        check.lineTo(o + QPointF(4.6, -3.4));
        painter.drawPath(check);
    }
}
