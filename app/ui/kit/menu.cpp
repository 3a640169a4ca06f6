#include "ui/kit/menu.h"

#include "ui/theme.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {
const char *const destructiveProperty = "ovraDestructive";
} // namespace

OvraMenu::OvraMenu(QWidget *parent) : QMenu(parent)
{
    setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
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
    if (!isDestructive(action) || !action->isEnabled())
        return;
    // The style writes an entry's text in one of these roles, by its state.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text,
                                     QPalette::HighlightedText})
        option->palette.setColor(role, OvraColors::danger);
}
