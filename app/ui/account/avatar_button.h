#pragma once

#include <QAbstractButton>

// The 96-pixel avatar that opens the photo sheet, with its camera badge.
class AvatarButton : public QAbstractButton
{
public:
    explicit AvatarButton(QWidget *parent);
    void setBusyState(bool value);
    bool busyState = false;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override;
};
