#include "ui/deadlines/deadline_quote_block.h"

#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DeadlineQuoteBlock::DeadlineQuoteBlock(const QString &quote, const QString &heading, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("deadline-quote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OvraSpace::m);
    row->addWidget(deadlineQuoteBar(this));
    auto *column = new QVBoxLayout;
    column->setSpacing(OvraSpace::xs);
    if (!heading.isEmpty())
        column->addWidget(kit::label(heading, OvraType::labelMedium(), OvraColors::muted, this));
    QLabel *text = kit::label(display(quote), OvraType::bodyLarge(), OvraColors::ink, this);
    text->setObjectName(QStringLiteral("deadline-quote-text"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    row->addLayout(column, 1);
}

QWidget *deadlineQuoteBar(QWidget *parent, int width)
{
    auto *bar = new QWidget(parent);
    bar->setFixedWidth(width);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(bar, width < 4 ? "quoteBarThin" : "quoteBar");
    return bar;
}
