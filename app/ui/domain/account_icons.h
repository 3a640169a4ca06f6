#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The line icons of the account screen and the photo sheet, drawn in any colour.
enum class AccountIcon {
    language,
    download,
    sparkle,
    undo,
    info,
    help,
    document,
    shield,
    article,
    logout,
    remove,
    camera,
    photos,
    person,
    openInNew,
};

// mirrored: drawn for right-to-left layouts (only icons that point change).
QPixmap accountPixmap(AccountIcon icon, const QColor &color, int size, bool mirrored = false);
QIcon accountIcon(AccountIcon icon, const QColor &color, int size, bool mirrored = false);
