#pragma once

#include <QWidget>

class QVariantAnimation;

// The band that grows and shrinks with the bars (180 ms, at once with reduced motion).
class CollapseBand : public QWidget
{
    Q_OBJECT
public:
    CollapseBand(QWidget *child, Qt::Alignment alignment, QWidget *parent = nullptr);
    void setShown(bool visible);
    bool shown() const { return wanted; }
    double factor() const { return heightFactor; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    int fullHeight() const;
    QWidget *content;
    Qt::Alignment alignment;
    bool wanted = true;
    double heightFactor = 1.0;
    QVariantAnimation *animation;
};
