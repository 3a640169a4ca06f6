/*
 * Draws an arc whose angle advances on a timer that runs only while the widget is shown. Showing
 * it starts the timer unless motion is reduced, each timer event steps the angle and asks for a
 * repaint, and painting uses whatever angle is current.
 */
#include "ui/kit/progress_ring.h"

#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring_paint.h"

#include <QTimerEvent>
#include <QVBoxLayout>

ProgressRing::ProgressRing(const QString &label, int diameter, QWidget *parent)
    : QWidget(parent), diameter(diameter)
{
    setObjectName(QStringLiteral("progress-ring"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
}

void ProgressRing::setLabel(const QString &label)
{
    setAccessibleName(label);
    setToolTip(QString());
}

QSize ProgressRing::sizeHint() const
{
    return QSize(diameter, diameter);
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    progress_ring::paint(painter, QRectF(rect()), turning.angle());
}

void ProgressRing::timerEvent(QTimerEvent *event)
{
    // Events of other timers give false and cause no repaint. A step adds 12 degrees modulo 360,
    // so 348 wraps to 0 and a full turn takes 30 steps.
    if (turning.step(*event))
        update();
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The preference is read at each show, not while the ring stays visible.
    turning.start(*this, PlatformPrefs::current().reducedMotion());
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The angle survives the stop, so the next show resumes from it.
    turning.stop(*this);
}

QWidget *makeProgressPage(const QString &id, const QString &label, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(id);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new ProgressRing(label, 40, page), 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}
