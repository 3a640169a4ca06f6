#pragma once

#include "ui/kit/localized_view.h"

#include <QWidget>

class QLabel;

// The three promises of the product: photo, filed, deadline.
class PromiseSteps : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit PromiseSteps(QWidget *parent = nullptr);

protected:
    void retext() override;
    // The texts come from the scope above, which a widget may reach only once it is shown.
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QList<QLabel *> texts;
};
