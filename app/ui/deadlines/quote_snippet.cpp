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
    // Laid out left to right: the bar stays at the start of the German text.
    setLayoutDirection(Qt::LeftToRight);
    row->addWidget(deadlineQuoteBar(this, 3));
    auto *text = new ElidedLabel(DeadlineQuoteBlock::display(quote), 3, this);
    text->setObjectName(QStringLiteral("quote-snippet-text"));
    text->setForcedLeftToRight(true);
    OvraType::bodyMedium().applyTo(text);
    kit::setTextColor(text, OvraColors::muted);
    row->addWidget(text, 1);
    setAccessibleName(text->text());
    setFocusPolicy(Qt::NoFocus);
}
