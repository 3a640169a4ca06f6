/*
 * Swaps the visible child and fades a still picture of the old one out over the new one.
 * showChild() ends a fade under way, grabs and hides the old child, shows the new one and starts
 * one animation that drives both opacities; finish() then removes the picture and the effects. No
 * layout object is used: place() sets the shown child's geometry after a swap, a resize or a
 * layout request.
 */
#include "ui/kit/cross_fade.h"

#include "ui/kit/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

#include <algorithm>

namespace kit {

CrossFade::CrossFade(QWidget *parent) : QWidget(parent)
{
    animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        // One progress value feeds both curves, and the two opacities add up to 1: at t = 0.5 the
        // new child has 1 - 0.125 = 0.875 and the old picture 0.125.
        if (inFade)
            inFade->setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
        if (outFade)
            outFade->setOpacity(QEasingCurve(QEasingCurve::InCubic).valueForProgress(1.0 - t));
    });
    connect(animation, &QVariantAnimation::finished, this, &CrossFade::finish);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CrossFade::addChild(QWidget *child)
{
    child->setParent(this);
    children << child;
    if (!shownWidget) {
        shownWidget = child;
        child->show();
    } else {
        child->hide();
    }
    place();
}

bool CrossFade::running() const
{
    return animation->state() == QAbstractAnimation::Running;
}

qreal CrossFade::shownOpacity() const
{
    return inFade && running() ? inFade->opacity() : 1.0;
}

void CrossFade::showChild(QWidget *child, int ms)
{
    if (child == shownWidget)
        return;
    animation->stop();
    // Stopping midway does not emit finished(), so the cleanup is called by hand; otherwise the
    // earlier picture would stay on top.
    finish();
    QWidget *old = shownWidget;
    const bool animate = ms > 0 && !reducedMotion() && isVisible() && old && !old->size().isEmpty();
    if (animate) {
        picture = new QLabel(this);
        picture->setObjectName(objectName() + QStringLiteral("-old"));
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setPixmap(old->grab());
        picture->setGeometry(old->geometry());
        outFade = new QGraphicsOpacityEffect(picture);
        picture->setGraphicsEffect(outFade);
        picture->show();
    }
    if (old)
        old->hide();
    shownWidget = child;
    child->show();
    if (animate) {
        inFade = new QGraphicsOpacityEffect(child);
        inFade->setOpacity(0.0);
        child->setGraphicsEffect(inFade);
        picture->raise();
        animation->setDuration(ms);
        animation->start();
    }
    updateGeometry();
    place();
}

void CrossFade::finish()
{
    if (picture)
        delete picture;
    outFade = nullptr;
    // A child deleted during the fade took its effect with it, so the effect is removed only while
    // the shown child still has it.
    if (inFade && shownWidget && shownWidget->graphicsEffect() == inFade)
        shownWidget->setGraphicsEffect(nullptr); // deletes it
    inFade = nullptr;
}

QSize CrossFade::sizeHint() const
{
    if (!shownWidget)
        return {0, 0};
    return {shownWidget->sizeHint().width(), childHeight(shownWidget, width() > 0 ? width() : -1)};
}

QSize CrossFade::minimumSizeHint() const
{
    return shownWidget ? shownWidget->minimumSizeHint() : QSize(0, 0);
}

bool CrossFade::hasHeightForWidth() const
{
    return true;
}

int CrossFade::heightForWidth(int width) const
{
    return childHeight(shownWidget, width);
}

bool CrossFade::event(QEvent *event)
{
    // A child's changed size hint arrives as this event; updateGeometry() passes the news on to
    // the layout around this widget.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void CrossFade::resizeEvent(QResizeEvent *)
{
    place();
}

void CrossFade::place()
{
    // When this widget is shorter than the child's height at this width, the child is cut at the
    // bottom, not squeezed.
    if (shownWidget)
        shownWidget->setGeometry(0, 0, width(), std::max(height(), childHeight(shownWidget, width())));
}

} // namespace kit
