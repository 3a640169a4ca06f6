/*
 * Folds a child in and out by capping the wrapper's own maximum height. The animation runs a share
 * between 0 and 1, and apply() turns it into a height and a visibility.
 */
#include "ui/deadlines/deadline_reveal.h"

#include "ui/deadlines/deadline_widgets.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

DeadlineReveal::DeadlineReveal(QWidget *child, bool reveal, QWidget *parent) : QWidget(parent), content(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child, 0, Qt::AlignTop);
    animation = new QVariantAnimation(this);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toReal()); });
    if (reveal && !deadlineReducedMotion()) {
        apply(0);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->start();
    } else {
        apply(1);
    }
}

bool DeadlineReveal::isRevealing() const
{
    return animation->state() == QAbstractAnimation::Running;
}

void DeadlineReveal::setOpen(bool wanted, bool animate)
{
    // open holds the goal, not the momentary state, so repeating a wish during its animation does
    // not restart it.
    if (wanted == open)
        return;
    open = wanted;
    animation->stop();
    if (!animate || deadlineReducedMotion()) {
        apply(open ? 1 : 0);
        return;
    }
    animation->setEasingCurve(open ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    animation->setStartValue(open ? 0.0 : 1.0);
    animation->setEndValue(open ? 1.0 : 0.0);
    animation->start();
}

void DeadlineReveal::apply(qreal value)
{
    // Fully open lifts the cap, so the child can grow later when its texts change or wrap anew.
    if (value >= 1.0) {
        setMaximumHeight(QWIDGETSIZE_MAX);
        setVisible(true);
        return;
    }
    // Wrapped texts make the row taller than its hint at this width.
    const int full = content->hasHeightForWidth() && width() > 0 ? content->heightForWidth(width())
                                                                 : content->sizeHint().height();
    // A child 80 pixels high gets 40 at a share of 0.5; at 0 the wrapper is hidden.
    setMaximumHeight(int(full * value));
    setVisible(value > 0);
}
