/*
 * Remembers the signature of the rows last built, so that callers rebuild them only when it
 * differs.
 */
#include "ui/kit/rows_block.h"

#include <QVBoxLayout>
#include <QWidget>

void RowsBlock::attach(QWidget *block, QVBoxLayout *rows)
{
    box = block;
    layout = rows;
}

bool RowsBlock::replace(const QStringList &signature)
{
    // With nothing remembered, even an empty signature counts as different and gives true.
    if (shown == signature)
        return false;
    shown = signature;
    clear(layout);
    return true;
}

void RowsBlock::clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clear(inner);
        // takeAt hands over ownership of the item; a nested layout is its own item, so it is
        // emptied before this deletes it.
        delete item;
    }
}
