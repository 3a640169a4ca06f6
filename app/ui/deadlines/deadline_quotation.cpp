/*
 * Shows a quoted passage and above it the period that relativeDeadlineLabel() reads from it. The
 * passage is set once, while render() works out the period again.
 */
#include "ui/deadlines/deadline_quotation.h"

#include "l10n/app_localizations.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_quote_block.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

DeadlineQuotation::DeadlineQuotation(const QString &quote, QWidget *parent)
    : LocalizedView(false, parent), quote(quote)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::xs);
    period = kit::label(QString(), OvraType::titleMedium(), OvraColors::ink, this);
    period->setObjectName(QStringLiteral("deadline-quotation-period"));
    column->addWidget(period);
    column->addWidget(deadlineQuoteText(quote, OvraType::bodyMedium(), this));
    // In a constructor this reaches the class's own render(), which needs the period label made
    // above.
    render();
}

void DeadlineQuotation::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    // Missing localizations and a quote without a period end alike: the line is hidden and takes
    // no space.
    const std::optional<QString> label = l ? relativeDeadlineLabel(*l, quote) : std::nullopt;
    period->setText(label.value_or(QString()));
    period->setVisible(label.has_value());
}
