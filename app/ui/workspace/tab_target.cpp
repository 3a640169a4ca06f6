/*
 * One checkable button draws a navigation tab either as a rail row or as a bottom bar column, with
 * an optional count badge as its child. setState takes in the label, selection and count, then
 * places the badge and asks for a repaint. paintEvent and placeBadge each work out their positions
 * from the current size, shape and layout direction, so the offsets in both must be changed
 * together. Bar labels that are too long go through paintFadingLine, while rail labels are
 * shortened by railLabel.
 */
#include "ui/workspace/tab_target.h"

#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"
#include "ui/workspace/workspace_rules.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The bottom bar's label, grown with the user's text scale up to its limit.
QFont barLabelFont()
{
    const OvraTextStyle style = OvraType::labelMedium();
    QFont font = style.font();
    // Rounding could reach 0 at a tiny scale, and QFont does not accept a pixel size below 1.
    font.setPixelSize(std::max(1, qRound(style.size * tabLabelScale(PlatformPrefs::current().textScale()))));
    return font;
}

// The offsets are meant for the 24 by 24 rectangles paintEvent passes: a sheet with a header line
// and two ticks for deadlines, an upright page with two text lines otherwise.
void drawIcon(QPainter &p, const QRect &r, bool deadlines, const QColor &color)
{
    p.setPen(QPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    if (deadlines) {
        p.drawRoundedRect(r.adjusted(2, 4, -2, -2), 2, 2);
        p.drawLine(r.left() + 2, r.top() + 9, r.right() - 2, r.top() + 9);
        p.drawLine(r.left() + 7, r.top() + 2, r.left() + 7, r.top() + 6);
        p.drawLine(r.right() - 7, r.top() + 2, r.right() - 7, r.top() + 6);
    } else {
        p.drawRoundedRect(r.adjusted(4, 2, -4, -2), 2, 2);
        p.drawLine(r.left() + 8, r.top() + 9, r.right() - 8, r.top() + 9);
        p.drawLine(r.left() + 8, r.top() + 14, r.right() - 8, r.top() + 14);
    }
}

} // namespace

int tabBarHeight()
{
    return notchedTabBarHeight(PlatformPrefs::current().textScale());
}

// Text that fits is drawn straight onto the painter. Longer text is drawn into a transparent image
// first, because the fade must remove only the text's own pixels and leave what is already painted
// behind it.
void paintFadingLine(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, Qt::LayoutDirection direction)
{
    const QFontMetrics m(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    if (m.horizontalAdvance(text) <= rect.width()) {
        painter.drawText(rect, Qt::AlignCenter, text);
        painter.restore();
        return;
    }
    // Too long: from the start edge, and the end fades out over the width of an ellipsis.
    QImage line(rect.size() * painter.device()->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the inner painter works in logical units while the image holds device
    // pixels, so the text stays sharp on dense screens.
    line.setDevicePixelRatio(painter.device()->devicePixelRatio());
    line.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is drawn onto the outer one.
        QPainter lp(&line);
        lp.setRenderHints(painter.renderHints());
        lp.setFont(font);
        lp.setPen(color);
        // Leading alignment follows this direction, so right-to-left text starts at the right edge
        // and loses its left end.
        lp.setLayoutDirection(direction);
        const QRect local(QPoint(0, 0), rect.size());
        lp.drawText(local, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text);
        const int fade = std::max(8, m.horizontalAdvance(QChar(0x2026)));
        const bool rtl = direction == Qt::RightToLeft;
        // With a width of 80 and a fade of 10, the mask goes from opaque at 70 to clear at 80;
        // right to left it goes from opaque at 10 to clear at 0.
        QLinearGradient mask(rtl ? QPointF(fade, 0) : QPointF(local.width() - fade, 0),
                             rtl ? QPointF(0, 0) : QPointF(local.width(), 0));
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        // DestinationIn multiplies what is already drawn by the mask's alpha. Only the strip
        // filled below is touched, so the rest of the line keeps its full colour.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.fillRect(rtl ? QRect(0, 0, fade, local.height())
                        : QRect(local.width() - fade, 0, fade, local.height()),
                    mask);
    }
    painter.drawImage(rect.topLeft(), line);
    painter.restore();
}

TabTarget::TabTarget(Shape targetShape, QString identifier, QWidget *parent)
    : QAbstractButton(parent), shape(targetShape)
{
    setObjectName(identifier);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(OvraSpace::target);
}

void TabTarget::setState(const QString &label, bool selected, int badgeCount, const QString &badgeSpoken)
{
    setText(label);
    setAccessibleName(label);
    if (shape == Shape::bar)
        setToolTip(label);
    // Painting goes by this flag, which setState alone changes, and not by the button's checked
    // state.
    isSelected = selected;
    setChecked(selected);
    setProperty("selected", selected);
    // Made with the first count: most tabs never show one.
    if (!countBadge && badgeCount > 0)
        countBadge = new TabCountBadge(this);
    // A badge once made is kept. A later count of 0 hides it through setCount instead of deleting
    // it.
    if (countBadge)
        countBadge->setCount(badgeCount, badgeSpoken);
    // Placed after the new count is set, since the badge's width depends on its text.
    placeBadge();
    update();
}

QSize TabTarget::sizeHint() const
{
    return shape == Shape::rail ? QSize(sideRailWidth - 16, 48) : QSize(96, tabBarHeight());
}

void TabTarget::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

// Runs on each resize and each setState, as the position depends on the widget's width and the
// badge's own size.
void TabTarget::placeBadge()
{
    if (!countBadge)
        return;
    const QSize size = countBadge->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (shape == Shape::rail) {
        // In a rail 200 wide, a badge 20 wide sits at x = 168, or at 12 when right to left.
        const int x = rtl ? 12 : width() - 12 - size.width();
        countBadge->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    } else {
        // The badge overlaps the icon's end by 4 pixels. At width 96 the icon ends at 60 and the
        // badge starts at 56; right to left the icon ends at 36 and a badge 20 wide spans 20 to
        // 40.
        const int iconEnd = rtl ? width() / 2 - 12 : width() / 2 + 12;
        const int x = rtl ? iconEnd - size.width() + 4 : iconEnd - 4;
        countBadge->setGeometry(x, 4, size.width(), size.height());
    }
}

QString TabTarget::railLabel(QRect *area) const
{
    // The label takes the pill's width up to the badge when one shows, else up to the pill's
    // end, and a word longer than that ends in an ellipsis, not cut off.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool badge = countBadge && countBadge->isVisible();
    // A badge 20 wide reserves 40: its 12 margin, its width and a gap of 8. At width 200 that
    // leaves 108 for the label, against 132 without a badge.
    const int end = badge ? 12 + countBadge->width() + 8 : 16;
    const int room = std::max(0, width() - 52 - end);
    if (area)
        *area = rtl ? QRect(end, 0, room, height()) : QRect(52, 0, room, height());
    // Measured in the same font that paintEvent sets for the rail; if the two differ, the
    // shortened text no longer matches its room.
    return QFontMetrics(OvraType::labelLarge().font()).elidedText(text(), Qt::ElideRight, room);
}

void TabTarget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = isSelected ? QColor(Qt::white) : OvraColors::railIdle;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (isSelected && shape == Shape::rail) {
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 10, 10);
        p.fillPath(ground, QColor(255, 255, 255, 28));
    }
    if (kit::hasKeyboardFocus(this))
        kit::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 10);
    // The icon is chosen by the end of the object name, so renaming the identifier can change the
    // picture.
    const bool deadlines = objectName().endsWith(QLatin1String("deadlines"));
    if (shape == Shape::rail) {
        if (isSelected)
            p.fillRect(QRect(rtl ? width() - 8 : 4, 12, 4, height() - 24), OvraColors::amber);
        // The icon takes 20 to 44 from the start edge, which is why the label begins at 52, after
        // a gap of 8.
        const QRect icon(rtl ? width() - 44 : 20, (height() - 24) / 2, 24, 24);
        drawIcon(p, icon, deadlines, fg);
        p.setPen(fg);
        p.setFont(OvraType::labelLarge().font());
        QRect labelRect;
        const QString shown = railLabel(&labelRect);
        p.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
    } else {
        const QRect icon(width() / 2 - 12, 8, 24, 24);
        drawIcon(p, icon, deadlines, fg);
        if (isSelected)
            p.fillRect(QRect(width() / 2 - 10, 35, 20, 3), OvraColors::amber);
        const QFont font = barLabelFont();
        const QFontMetrics m(font);
        const QRect labelRect(4, 40, width() - 8, m.height());
        paintFadingLine(p, labelRect, text(), font, fg, rtl ? Qt::RightToLeft : Qt::LeftToRight);
    }
}
