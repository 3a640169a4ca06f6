/*
 * Fits a window's rectangle onto one of the available screens and keeps that rectangle in settings
 * between starts. placeWindow picks the screen by shared area, then shrinks and shifts the content
 * so that its frame fits too. The store checks only the size of what it loads, not whether the
 * position is still on a screen.
 */
#include "host/window_placement.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <memory>

namespace {

int overlap(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    return both.isValid() ? both.width() * both.height() : 0;
}

} // namespace

QRect placeWindow(const QRect &wanted, const QList<QRect> &availableAreas, const QMargins &frame)
{
    if (availableAreas.isEmpty() || !wanted.isValid())
        return wanted;
    const QRect framed = wanted.marginsAdded(frame);
    // The screen that holds most of it; a place on no screen (one unplugged since) takes the first.
    QRect area = availableAreas.first();
    int best = 0;
    for (const QRect &candidate : availableAreas) {
        // Strictly more is needed to win, so on a tie the earlier screen stays.
        if (const int shared = overlap(framed, candidate); shared > best) {
            best = shared;
            area = candidate;
        }
    }
    const QRect inside = area.marginsRemoved(frame);
    QRect placed = wanted;
    placed.setSize(wanted.size().boundedTo(inside.size()).expandedTo(QSize(1, 1)));
    // QRect's right edge is left + width - 1, hence the + 1: in an area 1920 wide without a frame,
    // a window 800 wide at 1800 moves to 1919 - 800 + 1 = 1120. The max keeps the upper bound from
    // falling below the lower, which clamp requires.
    placed.moveLeft(std::clamp(placed.left(), inside.left(),
                               std::max(inside.left(), inside.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), inside.top(),
                              std::max(inside.top(), inside.bottom() - placed.height() + 1)));
    return placed;
}

WindowPlacementStore settingsPlacementStore()
{
    // A file of its own beside the preferences: the window is the host's, not the application's.
    static const QString key = QStringLiteral("geometry");
    const auto settings = [] {
        // Made afresh for each load or save, so the organisation's name is read at that moment.
        return std::make_unique<QSettings>(QCoreApplication::organizationName(), QStringLiteral("window"));
    };
    WindowPlacementStore store;
    store.load = [settings]() -> std::optional<QRect> {
        const QRect saved = settings()->value(key).toRect();
        if (!saved.isValid() || saved.width() > 100000 || saved.height() > 100000)
            return std::nullopt;
        return saved;
    };
    store.save = [settings](const QRect &geometry) { settings()->setValue(key, geometry); };
    return store;
}
