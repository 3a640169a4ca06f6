#include "ui/deadlines/quote_snippet.h"

#include "ui/deadlines/deadline_quote_block.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>

QuoteSnippet::QuoteSnippet(const QString &quote, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OvraSpace::s + 2);
    // As in the deadline sheet: the bar at the start edge of the screen's direction, the German
    // text reading left to right beside it, its lines at that edge too.
    row->addWidget(deadlineQuoteBar(this, 3));
    auto *text = new ElidedLabel(DeadlineQuoteBlock::display(quote), 3, this);
    text->setObjectName(QStringLiteral("quote-snippet-text"));
    text->setForcedLeftToRight(true);
    text->setAlignedToLayout(true);
    OvraType::bodyMedium().applyTo(text);
    kit::setTextColor(text, OvraColors::muted);
    row->addWidget(text, 1);
    setAccessibleName(text->text());
    setFocusPolicy(Qt::NoFocus);
}
