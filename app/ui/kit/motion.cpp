#include "ui/kit/motion.h"

#include "ui/kit/platform_prefs.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

#include <algorithm>

namespace kit {

bool reducedMotion()
{
    return PlatformPrefs::current().reducedMotion();
}

namespace {

// The height a child takes at the width.
int childHeight(const QWidget *child, int width)
{
    if (!child)
        return 0;
    // A wrapped label's minimum is its text at the narrowest width: no lower bound here.
    if (width > 0 && child->hasHeightForWidth())
        return child->heightForWidth(width);
    return std::max(child->sizeHint().height(), child->minimumSizeHint().height());
}

} // namespace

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
    connect(animation, &QVariantAnimation::finished, this, [this] { emit finished(runsToShown); });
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

void GrowFade::run(bool shown, int ms, QEasingCurve curve)
{
    animation->stop();
    const qreal target = shown ? 1.0 : 0.0;
    if (ms <= 0 || reducedMotion() || qFuzzyCompare(current + 1.0, target + 1.0)) {
        animation->setDuration(0);
        apply(target);
        emit finished(shown);
        return;
    }
    runsToShown = shown;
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

CrossFade::CrossFade(QWidget *parent) : QWidget(parent)
{
    animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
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
    if (shownWidget)
        shownWidget->setGeometry(0, 0, width(), std::max(height(), childHeight(shownWidget, width())));
}

} // namespace kit
