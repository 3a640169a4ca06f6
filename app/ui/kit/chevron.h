#pragma once

#include "ui/kit/theme.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QAbstractButton;

// The chevron that points onwards, at a row's trailing end: to the right, and to the left in
// right-to-left layouts. It reads its layout direction when it paints, so it points the right
// way however early it was built and wherever it moves. Clicks pass through to the row under it;
// it is not announced on its own.
class ChevronMark : public QWidget
{
    Q_OBJECT
public:
    explicit ChevronMark(const QColor &color, int size = 20, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return ink; }
    // The way it points now.
    bool pointsLeft() const { return layoutDirection() == Qt::RightToLeft; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor ink;
    int side;
};

namespace kit {

// The one chevron of the interface; see ChevronMark.
ChevronMark *chevron(const QColor &color, int size = 20, QWidget *parent = nullptr);

// The same chevron as a picture: onwards in the direction given, or pointing down.
QPixmap chevronPixmap(const QColor &color, int size, Qt::LayoutDirection direction, bool down = false);

// The chevron of a section that opens and closes, as the button's icon: pointing down while
// open, onwards while closed. The closed form follows the button's layout direction, also
// when that changes after the call.
void setSectionChevron(QAbstractButton *button, bool open, const QColor &color = OvraColors::ink,
                       int size = 20);

} // namespace kit
