#pragma once

#include <QAbstractButton>

// A button drawn only as a tint behind its content: light while hovered, stronger while pressed
// or focused, nothing while disabled. Subclasses lay out the content; its children should let
// mouse events through.
class TintedButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TintedButton(QWidget *parent = nullptr) : QAbstractButton(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
