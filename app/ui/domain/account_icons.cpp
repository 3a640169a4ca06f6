/*
 * Draws small line icons by wrapping a fixed outline in an SVG document and rendering it to a
 * pixmap. iconBody supplies the shapes, accountPixmap adds the frame, colour and stroke, and
 * accountIcon wraps the pixmap in a QIcon. Nothing is cached here: each call parses and renders
 * again.
 */
#include "ui/domain/account_icons.h"

#include "ui/kit/icon_set.h"

#include <QSvgRenderer>

namespace {

// 24 by 24 outlines; "C" is replaced by the colour.
const char *iconBody(AccountIcon icon)
{
    // The switch has no default, so a compiler can warn when a new enumerator lacks an outline.
    switch (icon) {
    case AccountIcon::language:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c3.2 3 3.2 15 0 18M12 3c-3.2 3-3.2 15 0 18"/>)";
    case AccountIcon::download:
        // The shaft runs from (12,4) down to (12,15), the arrow head goes from (7,10) through that
        // point to (17,10), and a base line lies at y 19 from x 5 to 19.
        return R"(<path d="M12 4v11M7 10l5 5 5-5M5 19h14"/>)";
    case AccountIcon::sparkle:
        return R"(<path d="M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z"/><path d="M18 14l.9 2.1 2.1.9-2.1.9L18 20l-.9-2.1L15 17l2.1-.9z"/>)";
    case AccountIcon::undo:
        return R"(<path d="M9 7L5 11l4 4"/><path d="M5 11h9a5 5 0 0 1 0 10h-3"/>)";
    case AccountIcon::info:
        // The half-unit stroke at the end shows as a dot, thanks to the round line caps set in
        // accountPixmap.
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>)";
    case AccountIcon::help:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7v.5M12 17v.5"/>)";
    case AccountIcon::document:
        return R"(<path d="M7 3h7l4 4v14H7z"/><path d="M14 3v4h4M9.5 12h6M9.5 16h6"/>)";
    case AccountIcon::shield:
        return R"(<path d="M12 3l7 3v5c0 4.5-3 8.3-7 10-4-1.7-7-5.5-7-10V6z"/>)";
    case AccountIcon::article:
        return R"(<rect x="4" y="4" width="16" height="16" rx="2"/><path d="M8 9h8M8 12h8M8 15h5"/>)";
    case AccountIcon::logout:
        return R"(<path d="M10 4H5v16h5M14 8l4 4-4 4M8 12h10"/>)";
    case AccountIcon::remove:
        return R"(<path d="M4 7h16M9 7V4h6v3M6.5 7l1 13h9l1-13M10 11v6M14 11v6"/>)";
    case AccountIcon::camera:
        return R"(<path d="M4 8h3.5L9 5.5h6L16.5 8H20v11H4z"/><circle cx="12" cy="13" r="3.5"/>)";
    case AccountIcon::photos:
        return R"(<rect x="7" y="3" width="14" height="14" rx="1.5"/><path d="M3 7v14h14"/><path d="M9 14l3-3.5 2.5 2.5 1.5-1.5 3 2.5"/>)";
    case AccountIcon::person:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4 20c1.2-4 4.3-6 8-6s6.8 2 8 6"/>)";
    case AccountIcon::openInNew:
        return R"(<path d="M19 13v6H5V5h6M14 4h6v6M20 4l-9 9"/>)";
    }
    // Reached only by a value outside the enumerators; the SVG stays well-formed and the icon
    // comes out blank.
    return "";
}

// Picks the icons with a sideways direction, which are the ones that follow a mirrored layout.
bool points(AccountIcon icon)
{
    return icon == AccountIcon::openInNew || icon == AccountIcon::undo || icon == AccountIcon::logout;
}

} // namespace

QPixmap accountPixmap(AccountIcon icon, const QColor &color, int size, bool mirrored)
{
    // The colour is set once on the group and the shapes inherit it. color.name() has the form
    // #rrggbb, so alpha is dropped: a half-transparent red is drawn as solid #ff0000.
    const QByteArray svg =
        QByteArrayLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><g fill=\"none\" stroke=\"")
        + color.name().toLatin1()
        + QByteArrayLiteral("\" stroke-width=\"1.8\" stroke-linecap=\"round\" stroke-linejoin=\"round\">")
        + QByteArray(iconBody(icon)) + QByteArrayLiteral("</g></svg>");
    QSvgRenderer renderer(svg);
    // Both conditions must hold: with mirrored set, undo is flipped while help keeps its question
    // mark readable.
    return kit::svgIconPixmap(renderer, size, mirrored && points(icon));
}

QIcon accountIcon(AccountIcon icon, const QColor &color, int size, bool mirrored)
{
    // The icon holds just this one pixmap; a caller that wants its own disabled colour adds a
    // second, as UnreadableCard does.
    return QIcon(accountPixmap(icon, color, size, mirrored));
}
