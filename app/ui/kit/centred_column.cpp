/*
 * Adds a width-limited column to an existing vertical layout by placing a capped widget between
 * two stretches.
 */
#include "ui/kit/centred_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace kit {

QVBoxLayout *addCentredColumn(QVBoxLayout *outer, int maxWidth, std::optional<int> spacing)
{
    auto *block = new QWidget(outer->parentWidget());
    block->setMaximumWidth(maxWidth);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    if (spacing)
        column->setSpacing(*spacing);
    // The stretches beside it take what the column does not reach.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The 100 to 1 stretch gives the column nearly all the width until its maximum stops it: 640
    // with a maximum of 440 leaves about 100 each side.
    row->addWidget(block, 100);
    row->addStretch(1);
    outer->addLayout(row);
    return column;
}

} // namespace kit
