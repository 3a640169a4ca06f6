#include "ui/kit/menu.h"

#include "ui/kit/theme.h"

#include <QAction>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {
const char *const destructiveProperty = "ovraDestructive";
} // namespace

OvraMenu::OvraMenu(QWidget *parent) : LocalizedWidget(parent) {}

void OvraMenu::retext()
{
    if (isVisible())
        close();
}

QAction *OvraMenu::addEntry(const QString &text, const QString &name, bool destructive)
{
    return addEntry(QIcon(), text, name, destructive);
}

QAction *OvraMenu::addEntry(const QIcon &icon, const QString &text, const QString &name, bool destructive)
{
    QAction *entry = addAction(icon, text);
    entry->setObjectName(name);
    if (destructive)
        markDestructive(entry);
    return entry;
}

void OvraMenu::markDestructive(QAction *action)
{
    if (action)
        action->setProperty(destructiveProperty, true);
}

bool OvraMenu::isDestructive(const QAction *action)
{
    return action && action->property(destructiveProperty).toBool();
}

QPoint OvraMenu::positionBelow(const QWidget *anchor) const
{
    if (!anchor)
        return {};
    const int x = anchor->layoutDirection() == Qt::RightToLeft ? anchor->width() - sizeHint().width() : 0;
    return anchor->mapToGlobal(QPoint(x, anchor->height()));
}

QPoint OvraMenu::placedInside(const QRect &geometry, const QRect &area, Qt::LayoutDirection direction)
{
    const QRect room = area.adjusted(edgeMargin, edgeMargin, -edgeMargin, -edgeMargin);
    int x = std::min(geometry.left(), room.right() + 1 - geometry.width());
    x = std::max(x, room.left());
    if (direction == Qt::RightToLeft && geometry.width() > room.width())
        x = room.right() + 1 - geometry.width();
    int y = std::min(geometry.top(), room.bottom() + 1 - geometry.height());
    y = std::max(y, room.top());
    return {x, y};
}

QStyleOptionMenuItem OvraMenu::itemOption(const QAction *action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option;
}

void OvraMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // The icon column holds the icon at its full size and the gap to the text; the style
    // lays the entries out and places the text by it.
    if (option->maxIconWidth > 0)
        option->maxIconWidth = std::max(option->maxIconWidth, iconSize + iconGap);
    if (textless)
        option->text.clear();
    if (iconless)
        option->icon = QIcon();
    if (!isDestructive(action) || !action->isEnabled())
        return;
    // The style writes an entry's text in one of these roles, by its state.
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::HighlightedText})
        option->palette.setColor(role, OvraColors::danger);
}

void OvraMenu::paintEvent(QPaintEvent *event)
{
    // The style sheet draws an entry's icon at the small icon size whatever room it has, and right
    // to left it mirrors the icon but leaves the text at the left edge, away from it. So the style
    // draws the entries without their icons (and right to left without their texts), and the menu
    // draws each icon at its size on the leading side, and right to left the text beside it. The
    // entries are laid out first, with their icons and texts.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QList<QAction *> entries = actions();
    QList<QRect> areas;
    for (QAction *action : entries)
        areas << actionGeometry(action);
    iconless = true;
    textless = rightToLeft;
    QMenu::paintEvent(event);
    iconless = false;
    textless = false;

    QPainter painter(this);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction *action = entries[i];
        if (!action->isVisible() || action->isSeparator() || !areas[i].intersects(event->rect()))
            continue;
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        const QRect area = areas[i];
        if (!option.icon.isNull()) {
            const int x = rightToLeft ? area.right() + 1 - itemPadding - iconSize : area.left() + itemPadding;
            const QRect icon(x, area.top() + (area.height() - iconSize) / 2, iconSize, iconSize);
            const QIcon::Mode mode = !action->isEnabled()                    ? QIcon::Disabled
                                     : option.state & QStyle::State_Selected ? QIcon::Active
                                                                             : QIcon::Normal;
            const QIcon::State state = action->isChecked() ? QIcon::On : QIcon::Off;
            option.icon.paint(&painter, icon, Qt::AlignCenter, mode, state);
        }
        if (!rightToLeft)
            continue;
        // The icon's column is as wide as the style makes it; a shortcut after a tab is not shown.
        const QRect text = area.adjusted(itemPadding, 0, -(itemPadding + int(option.maxIconWidth)), 0);
        const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)
                                 ? Qt::TextShowMnemonic
                                 : Qt::TextHideMnemonic;
        painter.setFont(option.font);
        style()->drawItemText(&painter, text,
                              Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic,
                              option.palette, action->isEnabled(),
                              option.text.section(QLatin1Char('\t'), 0, 0), QPalette::ButtonText);
    }
}
