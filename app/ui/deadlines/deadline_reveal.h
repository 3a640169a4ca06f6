#pragma once

#include <QWidget>

class QVariantAnimation;

// Opens its child downwards from the top over 180 ms, once, or shows it open at once.
class DeadlineReveal : public QWidget
{
    Q_OBJECT
public:
    DeadlineReveal(QWidget *child, bool reveal, QWidget *parent = nullptr);

    QWidget *child() const { return content; }
    bool isRevealing() const;

    // Opens or closes a collapsible part the same way (no animation when reduced motion is asked
    // for or animate is false).
    void setOpen(bool open, bool animate = true);
    bool isOpen() const { return open; }

private:
    void apply(qreal value);

    QWidget *content;
    QVariantAnimation *animation;
    bool open = true;
};
