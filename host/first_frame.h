#pragma once

#include "ui/kit/progress_ring_paint.h"

#include <QWidget>

// What the window shows from its first frame until the application's root view replaces it: the
// root's progress page (the brand's progress ring, centred on the canvas). It is drawn by the
// program itself, before the application library is loaded, so the window appears at once.
class FirstFramePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ringDiameter = 40;

    explicit FirstFramePage(QWidget *parent = nullptr);

signals:
    // The page finished its first paint; sent once.
    void painted();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRectF ringArea() const;

    progress_ring::Turning turning;
    bool reported = false;
};
