#include "ui/kit/grow_fade.h"

#include "ui/kit/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <utility>

namespace kit {

GrowFade::GrowFade(QWidget *child, QWidget *parent) : QWidget(parent), content(child)
{
    setObjectName(child->objectName() + QStringLiteral("-fade"));
    child->setParent(this);
    fade = new QGraphicsOpacityEffect(this);
    fade->setEnabled(false);
    child->setGraphicsEffect(fade);
    animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { apply(v.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        std::function<void()> done = std::move(whenDone);
        whenDone = nullptr;
        if (done)
            done();
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    apply(1.0);
}

bool GrowFade::running() const
{
    return animation->state() == QAbstractAnimation::Running;
}

int GrowFade::duration() const
{
    return animation->duration();
}

void GrowFade::run(bool shown, int ms, QEasingCurve curve, std::function<void()> done)
{
    animation->stop();
    whenDone = nullptr;
    const qreal target = shown ? 1.0 : 0.0;
    if (ms <= 0 || reducedMotion() || qFuzzyCompare(current + 1.0, target + 1.0)) {
        animation->setDuration(0);
        apply(target);
        if (done)
            done();
        return;
    }
    whenDone = std::move(done);
    // Growing: in the window (and its focus chain) from the first frame on, at no height yet.
    if (shown && hiddenByFade) {
        hiddenByFade = false;
        show();
    }
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

void GrowFade::setValue(qreal value)
{
    animation->stop();
    whenDone = nullptr;
    apply(value);
}

void GrowFade::apply(qreal value)
{
    current = std::clamp(value, 0.0, 1.0);
    fade->setOpacity(current);
    // No effect once shown: a child drawn through one is drawn into a picture first.
    fade->setEnabled(current < 1.0);
    // Hidden at 0 (out of the focus chain and the accessibility tree), shown again only when
    // the fade hid it: the owner's own hiding stands.
    if (current <= 0.0 && !isHidden()) {
        hide();
        hiddenByFade = true;
    } else if (current > 0.0 && hiddenByFade) {
        hiddenByFade = false;
        show();
    }
    updateGeometry();
    resizeEvent(nullptr);
}

int GrowFade::fullHeight() const
{
    return content->isHidden() ? 0 : childHeight(content, width());
}

QSize GrowFade::sizeHint() const
{
    const int full = content->isHidden() ? 0 : childHeight(content, width() > 0 ? width() : -1);
    return {content->sizeHint().width(), qRound(full * current)};
}

QSize GrowFade::minimumSizeHint() const
{
    return {content->minimumSizeHint().width(), sizeHint().height()};
}

int GrowFade::heightForWidth(int width) const
{
    return content->isHidden() ? 0 : qRound(childHeight(content, width) * current);
}

bool GrowFade::event(QEvent *event)
{
    // The child's content changed its size.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        resizeEvent(nullptr);
    }
    return QWidget::event(event);
}

void GrowFade::resizeEvent(QResizeEvent *)
{
    // Anchored at the top: the part below the current height is cut off.
    content->setGeometry(0, 0, width(), fullHeight());
}

} // namespace kit
