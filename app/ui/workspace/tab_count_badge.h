#pragma once

#include "ui/kit/localized_view.h"

#include <QWidget>

class QVariantAnimation;

// The count on the deadlines tab ("tab-count-badge"): nothing below 1, "99+" from 100, a short
// pulse when it rises.
class TabCountBadge : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit TabCountBadge(QWidget *parent = nullptr);
    void setCount(int count, const QString &spoken);
    int count() const { return value; }
    QString text() const;
    qreal scale() const { return currentScale; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void retext() override;

private:
    int value = 0;
    qreal currentScale = 1.0;
    QVariantAnimation *pulse = nullptr;
};
