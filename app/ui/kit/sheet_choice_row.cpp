/*
 * Makes a tinted button a choice row with a minimum height, focusable by Tab or click.
 */
#include "ui/kit/sheet_choice_row.h"

#include "ui/kit/tokens.h"

SheetChoiceRow::SheetChoiceRow(const QString &text, QWidget *parent) : TintedButton(parent)
{
    setText(text);
    setMinimumHeight(OvraSpace::target);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}
