#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>

#include <optional>

class QSvgRenderer;

// The program's own line icons that are not bound to one screen: every glyph is drawn on the
// 24-unit grid of line_icon.h with its round 2-unit pen, so they match the screens' own sets, and
// takes its ink from the caller (a theme colour). A few glyphs come from the SVG files in
// assets/icons; they are tinted the same way, whatever colour the file draws them in.
enum class KitIcon {
    folder,
    folderAll,
    folderAdd,
    upload,
    cloudUpload,
    paste,
    info,
    clear,
    file,
    open,
    scan,
    photo,
    // Filled glyphs kept as SVG files under assets/icons, tinted like the line glyphs.
    addPhoto,
    folderOpen,
    eventAvailable,
    stop,
    volumeUp,
    sparkle,
    download,
    check,
    language,
    back,
};

namespace kit {

// mirrored: for glyphs that point one way, in right-to-left layouts.
QPixmap iconPixmap(KitIcon icon, const QColor &color, int size = 24, bool mirrored = false);
QIcon icon(KitIcon icon, const QColor &color, int size = 24, bool mirrored = false);

// The frame of every SVG glyph, the kit's and the screens' sets alike: the drawing at size,
// flipped for right-to-left when mirrored, and with tint every drawn pixel in that colour.
// Line glyphs have theirs in paintLineIcon (line_icon.h).
QPixmap svgIconPixmap(QSvgRenderer &renderer, int size, bool mirrored,
                      const std::optional<QColor> &tint = std::nullopt);
// A folder's outline on the 24-unit grid, for the glyphs built on it.
QPainterPath folderOutline();

} // namespace kit
