/*
 * Slides one child widget open and shut by giving the band a share of the child's full height.
 * setShown() sets the goal, the animation or reduced motion moves heightFactor, and apply() turns
 * that factor into geometry, visibility and mouse handling. Resizes and layout requests of the
 * child lead back to apply() too.
 */
#include "ui/document/collapse_band.h"

#include "platform/async/background_task.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/tokens.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// ---- CollapseBand

CollapseBand::CollapseBand(QWidget *child, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), content(child), alignment(alignment), animation(new QVariantAnimation(this))
{
    content->setParent(this);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        heightFactor = v.toDouble();
        apply();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bars change their content (notices come and go): follow their height.
    content->installEventFilter(this);
    apply();
}

bool CollapseBand::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == content && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &CollapseBand::apply);
    return QWidget::eventFilter(watched, event);
}

int CollapseBand::fullHeight() const
{
    // A child whose height depends on its width is asked for the current width; otherwise, or if
    // the answer is not positive, the size hint counts.
    const int hfw = content->hasHeightForWidth() ? content->heightForWidth(width()) : -1;
    const int hint = hfw > 0 ? hfw : content->sizeHint().height();
    return std::max(hint, content->minimumHeight());
}

QSize CollapseBand::sizeHint() const
{
    const int full = fullHeight();
    return {content->sizeHint().width(), int(std::round(full * heightFactor))};
}

QSize CollapseBand::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void CollapseBand::setShown(bool visible)
{
    // An idle band already at its goal has nothing to do.
    if (visible == wanted && animation->state() != QAbstractAnimation::Running)
        return;
    wanted = visible;
    animation->stop();
    const double target = visible ? 1.0 : 0.0;
    if (PlatformPrefs::current().reducedMotion()) {
        heightFactor = target;
        apply();
        return;
    }
    // Starting at the current factor lets a reversal at 0.4 continue from 0.4 without a jump.
    animation->setStartValue(heightFactor);
    animation->setEndValue(target);
    animation->start();
}

void CollapseBand::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    apply();
}

void CollapseBand::apply()
{
    const int full = fullHeight();
    const int h = int(std::round(full * heightFactor));
    setFixedHeight(h);
    // Bottom alignment moves the child up by the hidden part: full 60 and factor 0.5 give h 30 and
    // y -30.
    const int y = (alignment & Qt::AlignBottom) ? h - full : 0;
    content->setGeometry(0, y, width(), full);
    // Hidden bars take no clicks, no focus and are not announced.
    const bool gone = !wanted;
    setAttribute(Qt::WA_TransparentForMouseEvents, gone);
    content->setVisible(!(gone && heightFactor <= 0.0));
    if (gone && content->isAncestorOf(QApplication::focusWidget()))
        content->clearFocus();
}
