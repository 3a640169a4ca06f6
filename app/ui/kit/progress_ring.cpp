#include "ui/kit/progress_ring.h"

#include "ui/kit/platform_prefs.h"
#include "ui/theme.h"

#include <QPainter>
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
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(3.0, diameter / 10.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(OvraColors::tint, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(OvraColors::brand, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, (90 - angle) * 16, -100 * 16);
}

void ProgressRing::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer)
        return;
    angle = (angle + 12) % 360;
    update();
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!timer && !PlatformPrefs::current().reducedMotion())
        timer = startTimer(33);
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (timer)
        killTimer(timer);
    timer = 0;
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
