#pragma once

#include "ui/kit/localized_view.h"

#include <QString>

class QLabel;

// An explanation's deadline quote with the period it sets, when it sets one.
class DeadlineQuotation : public LocalizedView
{
    Q_OBJECT
public:
    explicit DeadlineQuotation(const QString &quote, QWidget *parent = nullptr);

private:
    void render() override;
    QString quote;
    QLabel *period = nullptr;
};
