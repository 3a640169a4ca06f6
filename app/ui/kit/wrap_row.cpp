/*
 * Breaks a row of layout items into centred lines. One private routine, arrange, does both the
 * measuring and the placing: heightForWidth runs it as a dry pass and setGeometry runs it for
 * real, so the height promised for a width is the height used at that width. Items that report
 * themselves empty, such as those of hidden widgets, take neither room nor gap.
 */
#include "ui/kit/wrap_row.h"

#include <QWidget>

#include <algorithm>

WrapRowLayout::WrapRowLayout(QWidget *parent, int spacing) : QLayout(parent), gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapRowLayout::~WrapRowLayout()
{
    // takeAt(0) answers null once the list is empty, which ends the loop. The layout owns its
    // items, but deleting a widget's item leaves the widget itself alone.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapRowLayout::addItem(QLayoutItem *item)
{
    items.append(item);
}

int WrapRowLayout::count() const
{
    return int(items.size());
}

QLayoutItem *WrapRowLayout::itemAt(int index) const
{
    // An index out of range gives null, which is how QLayout's callers detect the end of the
    // items.
    return items.value(index);
}

QLayoutItem *WrapRowLayout::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

Qt::Orientations WrapRowLayout::expandingDirections() const
{
    return {};
}

bool WrapRowLayout::hasHeightForWidth() const
{
    return true;
}

int WrapRowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapRowLayout::minimumSize() const
{
    // As narrow as its widest item: everything else wraps.
    QSize size;
    for (const QLayoutItem *item : items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapRowLayout::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    // Counts only visible items, so hidden ones add no gap: three items of 100 with a gap of 10
    // ask for 320, and two of them for 210.
    int shown = 0;
    for (const QLayoutItem *item : items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return QSize(width + std::max(0, shown - 1) * gap + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrapRowLayout::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle that geometry() answers.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRowLayout::arrange(const QRect &rect, bool place) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const bool mirrored = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    // The items of each line, then each line centred.
    QList<QList<QLayoutItem *>> lines(1);
    int used = 0;
    for (QLayoutItem *item : items) {
        if (item->isEmpty())
            continue;
        // An item wider than the row is cut to the row's width. The two passes below repeat this
        // formula and must match it, or lines would be centred and placed by other widths than
        // they were broken by.
        const int w = std::min(item->sizeHint().width(), std::max(area.width(), 1));
        // With width 250, gap 10 and three items of 100, the second brings the line to 210 and the
        // third would need 320, so it starts a new line. The check for an empty line keeps a wide
        // first item from leaving a blank line above it.
        if (!lines.last().isEmpty() && used + gap + w > area.width()) {
            lines.append(QList<QLayoutItem *>());
            used = 0;
        }
        used += (lines.last().isEmpty() ? 0 : gap) + w;
        lines.last().append(item);
    }
    int y = area.top();
    for (const QList<QLayoutItem *> &line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        int lineWidth = 0;
        int lineHeight = 0;
        for (QLayoutItem *item : line) {
            const int w = std::min(item->sizeHint().width(), std::max(area.width(), 1));
            lineWidth += w;
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            lineHeight = std::max(lineHeight, h);
        }
        lineWidth += gap * int(line.size() - 1);
        int x = area.left() + std::max(0, (area.width() - lineWidth) / 2);
        for (QLayoutItem *item : line) {
            const int w = std::min(item->sizeHint().width(), std::max(area.width(), 1));
            if (place) {
                QRect cell(x, y, w, lineHeight);
                if (mirrored)
                    cell.moveLeft(area.left() + area.right() - cell.right());
                item->setGeometry(cell);
            }
            x += w + gap;
        }
        y += lineHeight + gap;
    }
    // Each line added a gap below itself, so the last one is taken off again. With no visible item
    // y never moved, and only the margins remain.
    return (y > area.top() ? y - gap : y) - rect.top() + m.bottom();
}
