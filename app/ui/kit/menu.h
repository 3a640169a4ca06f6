#pragma once

#include "ui/kit/localized_view.h"
#include "ui/kit/tokens.h"

#include <QMenu>

class QStyleOptionMenuItem;

// The menu of the interface: entries 48 px high, and destructive entries (delete) written in the
// danger colour, text as well as icon. Show it with awaitMenu, or popupMenu for a menu of actions
// that run themselves.
class OvraMenu : public LocalizedWidget<QMenu>
{
    Q_OBJECT
public:
    explicit OvraMenu(QWidget *parent = nullptr);

    // Entries start their content this far from their leading edge: an icon of iconSize, then
    // after iconGap the text. Without icons in the menu the text starts there.
    static constexpr int itemPadding = 16;
    static constexpr int iconSize = 20;
    static constexpr int iconGap = 16;

    // Adds an entry named name (its object name, which tests and callers find it by); a
    // destructive one is marked so.
    QAction *addEntry(const QString &text, const QString &name, bool destructive = false);
    QAction *addEntry(const QIcon &icon, const QString &text, const QString &name, bool destructive = false);

    // Marks the entry as destructive: its text is drawn in the danger colour.
    static void markDestructive(QAction *action);
    static bool isDestructive(const QAction *action);

    // Where the menu opens below anchor: from its leading edge onwards (to the right, to the
    // left in right-to-left layouts), in global coordinates, for awaitMenu.
    QPoint positionBelow(const QWidget *anchor) const;

    // A menu keeps this far from its window's edges: clear of a page's scroll bar (12 wide) at
    // the window's side.
    static constexpr int edgeMargin = OvraSpace::l;
    // Where a menu of the geometry goes to lie inside area, edgeMargin from its edges: moved as
    // little as it takes; one larger than the area keeps its top and its leading edge in it.
    static QPoint placedInside(const QRect &geometry, const QRect &area, Qt::LayoutDirection direction);

    // The drawing options of the entry, as the style gets them.
    QStyleOptionMenuItem itemOption(const QAction *action) const;

protected:
    // An open menu closes without a choice when the language changes: its entries are written
    // in the language it opened in.
    void retext() override;
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    // While set, entries are drawn without their text or their icon (the menu draws them itself).
    bool textless = false;
    bool iconless = false;
};
