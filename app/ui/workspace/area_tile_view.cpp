/*
 * Draws one overview tile by hand and animates the change between its plain and selected looks.
 * setTile takes in the data, derives the label, count and object name, and decides whether the
 * look moves or jumps. The animation writes selectedLook and asks for a repaint; paintEvent blends
 * its colours from that value rather than from the checked state. The object name doubles as the
 * tile's identity, since a view can be handed a different tile later.
 */
#include "ui/workspace/area_tile_view.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/number_format.h"
#include "ui/document_kit/document_row_delegate.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/chevron.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A tile widens for a longer label up to this; beyond, the label is cut.
constexpr int maxTileWidth = 200;
constexpr int tilePad = 12;

// Blends each channel, alpha included: t = 0 gives from, 1 gives to, and 0.25 between white and
// black gives 0.75 for red, green and blue. Values outside 0 to 1 are not clamped, so an easing
// curve that overshoots would leave the colour range.
QColor mixed(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

AreaTileView::AreaTileView(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The width follows sizeHint exactly, which is why setTile must announce a changed label with
    // updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    selecting = new QVariantAnimation(this);
    selecting->setDuration(selectionMs);
    selecting->setEasingCurve(QEasingCurve::OutCubic);
    connect(selecting, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        selectedLook = v.toReal();
        update();
    });
}

void AreaTileView::setTile(const AppLocalizations &l, const QString &language, const AreaTile &tile)
{
    // Both old values must be read before shown and the object name are overwritten; the choice
    // between moving and jumping depends on them.
    const QString before = objectName();
    const bool wasSelected = shown.selected;
    shown = tile;
    switch (tile.kind) {
    case AreaKind::all:
        label = l.areaAll();
        setObjectName(QStringLiteral("area-all"));
        break;
    case AreaKind::category:
        label = categoryLabel(l, tile.category.value_or(QString()));
        setObjectName(QStringLiteral("area-") + tile.category.value_or(QString()));
        break;
    // The object name stays the same whatever folder name is shown, so a new name alone does not
    // make this a different tile.
    case AreaKind::folders:
        label = tile.folderName.value_or(l.myFolders());
        setObjectName(QStringLiteral("area-folders"));
        break;
    }
    // An empty text means no count, and paintEvent then draws none. A count of 0 is still a count
    // and is formatted.
    count = tile.count ? formatDecimal(language, *tile.count) : QString();
    // The same tile changing its selection moves to the new look; a tile that stands for
    // something else now (or under reduced motion) shows it at once.
    const qreal target = tile.selected ? 1.0 : 0.0;
    const bool sameTile = before == objectName();
    // Without this branch a refresh with unchanged data would fall to the last one and cut the
    // animation short, jumping to its end.
    if (sameTile && wasSelected == tile.selected && selecting->state() == QAbstractAnimation::Running) {
        // Shown again while its change runs: the change goes on.
    } else if (sameTile && wasSelected != tile.selected && isVisible()
               && !PlatformPrefs::current().reducedMotion()) {
        selecting->stop();
        // Begins at the look on screen: a tile deselected at 0.6 on its way to 1 goes from 0.6
        // back to 0.
        selecting->setStartValue(selectedLook);
        selecting->setEndValue(target);
        selecting->start();
    } else {
        selecting->stop();
        selectedLook = target;
    }
    // A click toggles a checkable button by itself; this brings the checked state back in line
    // with the tile's data.
    setChecked(tile.selected);
    setProperty("selected", tile.selected);
    setAccessibleName(tile.count ? l.areaTileSemantics(label, int(*tile.count)) : label);
    setText(label);
    updateGeometry();
    update();
}

// The spare pixel and both pads are added to the label's width: 90 px needs 115 and gets the
// minimum of 132, 150 px gets 175, and 190 px would need 215 but stops at 200. The font must match
// the one paintEvent uses for the label, or the measure is wrong.
QSize AreaTileView::sizeHint() const
{
    // The label stands on one line: the tile takes the width it needs, within bounds.
    const int needed = QFontMetrics(OvraType::bodyMedium().font()).horizontalAdvance(label) + 2 * tilePad + 1;
    return {std::clamp(needed, areaTileWidth, maxTileWidth), areaTileHeight};
}

void AreaTileView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 px leaves room for the focus ring, which is drawn on the full rectangle with
    // a radius larger by the same 1 px.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(r, OvraRadius::medium, OvraRadius::medium);
    const qreal look = selectedLook;
    p.fillPath(outline, mixed(QColor(Qt::white), OvraColors::ink, look));
    p.setPen(QPen(mixed(OvraColors::line, OvraColors::ink, look), 1));
    p.drawPath(outline);
    // The one focus ring, on the white tile and the dark selected one alike.
    if (kit::hasKeyboardFocus(this))
        kit::paintFocusRing(p, QRectF(rect()), OvraRadius::medium + 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pad = tilePad;
    // Sits at the leading edge: in a 132 px tile its left side is at 12, or at 132 - 12 - 28 = 92
    // right to left.
    QRect square(rtl ? width() - pad - 28 : pad, pad, 28, 28);
    // Only a category tile passes its key on; the others pass none and get the white square.
    const std::optional<QString> categoryKey = shown.kind == AreaKind::category ? shown.category
                                                                                : std::optional<QString>();
    QPainterPath sq;
    sq.addRoundedRect(square, 6, 6);
    p.fillPath(sq, OvraColors::category(categoryKey));
    p.setPen(QPen(OvraColors::ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF glyph = QRectF(square).adjusted(7, 7, -7, -7); // 14 × 14
    if (shown.kind == AreaKind::all) {
        // A grid of four.
        const qreal cell = (glyph.width() - 3) / 2;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRoundedRect(QRectF(glyph.left() + col * (cell + 3), glyph.top() + row * (cell + 3),
                                         cell, cell),
                                  1, 1);
    } else if (shown.kind == AreaKind::folders) {
        // An open folder: the back with its tab, the front leaning forward.
        QPainterPath back;
        // The back is left open on the right, where it meets the top edge of the front at 6 px.
        back.moveTo(glyph.left(), glyph.bottom());
        back.lineTo(glyph.left(), glyph.top() + 1);
        back.lineTo(glyph.left() + 5, glyph.top() + 1);
        back.lineTo(glyph.left() + 7, glyph.top() + 3);
        back.lineTo(glyph.right() - 1, glyph.top() + 3);
        back.lineTo(glyph.right() - 1, glyph.top() + 6);
        p.drawPath(back);
        QPainterPath front;
        front.moveTo(glyph.left(), glyph.bottom());
        front.lineTo(glyph.left() + 2.5, glyph.top() + 6);
        front.lineTo(glyph.right() + 0.5, glyph.top() + 6);
        front.lineTo(glyph.right() - 2, glyph.bottom());
        front.closeSubpath();
        p.drawPath(front);
    } else {
        // A document.
        paintDocumentMark(p, QRectF(glyph.center().x() - 5.5, glyph.top(), 11, glyph.height()));
    }
    // Runs opposite to the background, so the text ends up white on the dark selected tile and
    // dark on the white one.
    const QColor ink = mixed(OvraColors::ink, QColor(Qt::white), look);
    p.setPen(ink);
    if (!count.isEmpty()) {
        p.setFont(OvraType::titleLarge().font());
        // The 36 is the 28 px square plus a gap of 8. A 132 px tile leaves 132 - 24 - 36 = 72 px
        // for the count, placed on the other side of the square right to left.
        const QRect countRect(rtl ? pad : square.right() + 8, pad, width() - 2 * pad - 36, 28);
        p.drawText(countRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), count);
    }
    p.setFont(OvraType::bodyMedium().font());
    const QFontMetrics metrics(p.font());
    // Anchored to the bottom pad, so the label keeps its distance from the lower edge if the
    // layout makes the tile taller. At the widest size hint, 200 px, it has 176 px before it is
    // cut with an ellipsis.
    const QRect labelRect(pad, height() - pad - metrics.height(), width() - 2 * pad, metrics.height());
    p.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               metrics.elidedText(label, Qt::ElideRight, labelRect.width()));
}
