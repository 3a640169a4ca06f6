#pragma once

#include <QAbstractButton>

// One row of a list of choices on a sheet, tapped as one button: at least a touch target high,
// tinted while hovered, and more strongly while pressed or focused. Subclasses lay out its
// content; the children should let mouse events through.
class SheetChoiceRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SheetChoiceRow(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
