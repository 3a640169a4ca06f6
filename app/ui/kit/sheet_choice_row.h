#pragma once

#include "ui/kit/tinted_button.h"

// One row of a list of choices on a sheet, tapped as one: at least a touch target high.
class SheetChoiceRow : public TintedButton
{
    Q_OBJECT
public:
    explicit SheetChoiceRow(const QString &text, QWidget *parent = nullptr);
};
