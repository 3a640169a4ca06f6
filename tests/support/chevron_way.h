#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>

// Which way a chevron drawn in an icon points, read from its pixels: "right", "left", "down",
// "up", or "none" for a blank icon or one that is no chevron.
inline QString chevronWay(const QIcon &icon, int size = 20)
{
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    auto ink = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) > 96; };
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y))
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
        return QStringLiteral("none");
    // On its side a chevron is taller than wide, and its point is the end of its middle row
    // that has ink; standing, the same holds for its middle column.
    const bool sideways = box.height() > box.width();
    const int across = sideways ? box.width() : box.height();
    const int third = std::max(1, across / 3);
    bool firstEnd = false;
    bool lastEnd = false;
    for (int d = -1; d <= 1; ++d) {
        for (int i = 0; i < third; ++i) {
            if (sideways) {
                firstEnd = firstEnd || ink(box.left() + i, box.center().y() + d);
                lastEnd = lastEnd || ink(box.right() - i, box.center().y() + d);
            } else {
                firstEnd = firstEnd || ink(box.center().x() + d, box.top() + i);
                lastEnd = lastEnd || ink(box.center().x() + d, box.bottom() - i);
            }
        }
    }
    if (firstEnd == lastEnd)
        return QStringLiteral("none");
    if (sideways)
        return lastEnd ? QStringLiteral("right") : QStringLiteral("left");
    return lastEnd ? QStringLiteral("down") : QStringLiteral("up");
}
