#pragma once

#include <QWidget>

// The badge disc behind the camera icon or the progress ring.
class BadgeDisc : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
