#include "ui/deadlines/deadline_quote_block.h"

#include "ui/kit/elided_label.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <limits>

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
    column->addWidget(deadlineQuoteText(display(quote), OvraType::bodyLarge(), this));
    row->addLayout(column, 1);
}

QWidget *deadlineQuoteText(const QString &text, const OvraTextStyle &style, QWidget *parent)
{
    // Every line, broken inside a word when one is wider than the card: a label's longest word
    // would hold the card wider than the window, and the end of its lines cut off.
    auto *label = new ElidedLabel(text, std::numeric_limits<int>::max(), parent);
    label->setObjectName(QStringLiteral("deadline-quote-text"));
    // The German passage reads left to right, its lines at the start edge of the screen.
    label->setForcedLeftToRight(true);
    label->setAlignedToLayout(true);
    style.applyTo(label);
    kit::setTextColor(label, OvraColors::ink);
    return label;
}

QWidget *deadlineQuoteBar(QWidget *parent, int width)
{
    auto *bar = new QWidget(parent);
    bar->setFixedWidth(width);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(bar, width < 4 ? "quoteBarThin" : "quoteBar");
    return bar;
}
