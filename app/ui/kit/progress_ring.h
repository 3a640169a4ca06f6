#pragma once

#include "ui/kit/progress_ring_paint.h"

#include <QWidget>

// The indeterminate progress indicator: a turning arc in the brand colour (standing still when
// the platform asks for reduced motion). Its accessible name is the label given.
class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(const QString &label = QString(), int diameter = 40, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter;
    progress_ring::Turning turning;
};

// A page holding only a centred progress ring with the label.
QWidget *makeProgressPage(const QString &id, const QString &label, QWidget *parent = nullptr);
