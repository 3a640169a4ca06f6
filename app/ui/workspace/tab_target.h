#pragma once

#include "ui/workspace/tab_count_badge.h"

#include <QAbstractButton>
#include <QWidget>

class QPainter;

// The bottom tab bar's height at the user's text scale.
int tabBarHeight();

// One line of text centred in rect; a text too long for it starts at the start edge and fades
// out towards the end instead of ending in an ellipsis.
void paintFadingLine(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, Qt::LayoutDirection direction);

// One tab target of the side rail (a row) or of the bottom bar (a column).
class TabTarget : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Shape { rail, bar };
    TabTarget(Shape shape, QString identifier, QWidget *parent = nullptr);
    void setState(const QString &label, bool selected, int badgeCount, const QString &badgeSpoken);
    bool selected() const { return isSelected; }
    // The count badge, made with the first count above zero (null before).
    TabCountBadge *badge() const { return countBadge; }
    QSize sizeHint() const override;
    // The rail's label as painted, whole or ending in an ellipsis, and the room it has (rail only).
    QString railLabel(QRect *area = nullptr) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();
    Shape shape;
    bool isSelected = false;
    TabCountBadge *countBadge = nullptr;
};
