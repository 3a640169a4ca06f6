#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The small line icons of the deadline screens (and the library's search field), drawn at the
// size asked for.
enum class DeadlineIcon { calendar, clock, edit, remove, block, bell, plus, download, check, search };

// mirrored: drawn flipped for right-to-left layouts.
QPixmap deadlinePixmap(DeadlineIcon icon, const QColor &color, int size = 24, bool mirrored = false);
QIcon deadlineIcon(DeadlineIcon icon, const QColor &color, int size = 24, bool mirrored = false);
