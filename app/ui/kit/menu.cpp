#include "ui/kit/menu.h"

#include "ui/kit/theme.h"

#include <QAction>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {
const char *const destructiveProperty = "ovraDestructive";
constexpr int itemPadding = 16;
} // namespace

OvraMenu::OvraMenu(QWidget *parent) : QMenu(parent) { }

void OvraMenu::changeEvent(QEvent *event)
{
    QMenu::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && isVisible())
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

QStyleOptionMenuItem OvraMenu::itemOption(const QAction *action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option;
}

void OvraMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (textless)
        option->text.clear();
    if (!isDestructive(action) || !action->isEnabled())
        return;
    // The style writes an entry's text in one of these roles, by its state.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text,
                                     QPalette::HighlightedText})
        option->palette.setColor(role, OvraColors::danger);
}

void OvraMenu::paintEvent(QPaintEvent *event)
{
    if (layoutDirection() != Qt::RightToLeft) {
        QMenu::paintEvent(event);
        return;
    }
    // Right to left, the style-sheet drawing mirrors the icon but leaves the text at the left
    // edge, away from it. The style draws the entries without their text, and the menu writes
    // each at the right, beside its icon. The entries are laid out first, with their texts.
    const QList<QAction *> entries = actions();
    QList<QRect> areas;
    for (QAction *action : entries)
        areas << actionGeometry(action);
    textless = true;
    QMenu::paintEvent(event);
    textless = false;

    QPainter painter(this);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction *action = entries[i];
        if (!action->isVisible() || action->isSeparator() || !areas[i].intersects(event->rect()))
            continue;
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        // The icon's column is as wide as the style makes it; a shortcut after a tab is not shown.
        const QRect text = areas[i].adjusted(itemPadding, 0, -(itemPadding + int(option.maxIconWidth)), 0);
        const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)
                                 ? Qt::TextShowMnemonic
                                 : Qt::TextHideMnemonic;
        painter.setFont(option.font);
        style()->drawItemText(&painter, text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic,
                              option.palette, action->isEnabled(), option.text.section(QLatin1Char('\t'), 0, 0),
                              QPalette::ButtonText);
    }
}
