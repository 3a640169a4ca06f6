#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>

// Where the window opens: where it was (or the first place), on the screen that holds most of it,
// never larger than that screen's available area and wholly inside it, its frame included.
// Without any screen it stays where it was asked to be.
QRect placeWindow(const QRect &wanted, const QList<QRect> &availableAreas, const QMargins &frame = {});

// Where the window's place (its content's rectangle) is kept between starts.
struct WindowPlacementStore
{
    std::function<std::optional<QRect>()> load;
    std::function<void(const QRect &)> save;
};

// The store in the program's settings (QSettings of the application's organisation and name).
WindowPlacementStore settingsPlacementStore();
