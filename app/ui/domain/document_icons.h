#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The line icons of the document screen, drawn at the size asked for.
enum class DocumentIcon {
    back,
    more,
    folderMove,
    folderCopy,
    printer,
    pencil,
    dustbin,
    calendarCheck,
    info,
    share,
    error,
    event,
    copy,
    clip,
    search,
    people,
};

// mirrored: for icons that point (back) in right-to-left layouts.
QPixmap documentPixmap(DocumentIcon icon, const QColor &color, int size = 24, bool mirrored = false);
QIcon documentIcon(DocumentIcon icon, const QColor &color, int size = 24, bool mirrored = false);
