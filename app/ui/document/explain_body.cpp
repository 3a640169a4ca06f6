#include "ui/document/explain_body.h"

#include "l10n/app_localizations.h"
#include "ui/deadlines/deadline_quotation.h"
#include "ui/deadlines/explanation_deadline_row.h"
#include "ui/document/document_detail_parts.h"
#include "ui/document/read_aloud_button.h"
#include "ui/explain/explain_prompts.h"
#include "ui/kit/document_icons.h"
#include "ui/kit/elements.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DocumentDetailScreen::ExplainBody::ExplainBody(DocumentDetailScreen &screen, QWidget *parent)
    : QWidget(parent), screen(screen)
{
    setObjectName(QStringLiteral("document-explain-body"));
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    callout = new ExplainCallout(QString(), false, false, this);
    connect(callout, &ExplainCallout::startRequested, &screen, [s = &screen] { s->start(s->explain()); });
    column->addWidget(callout);
    view = new QWidget(this);
    viewLayout = new QVBoxLayout(view);
    viewLayout->setContentsMargins(0, OvraSpace::l, 0, 0);
    viewLayout->setSpacing(0);
    column->addWidget(view);
    column->addStretch();
    connect(screen.state, &DocumentDetailModel::changed, this, &ExplainBody::refresh);
    refresh();
}

void DocumentDetailScreen::ExplainBody::refresh()
{
    const AppLocalizations &l = AppLocalizations::of(&screen);
    DocumentDetailModel &m = *screen.state;
    const std::optional<nlohmann::json> shown = m.shownExplanationNow();
    callout->setLabel(m.explaining() ? l.loading() : l.explain());
    callout->setStartEnabled(m.canExplain());
    callout->setHideBody(shown.has_value());
    const QString signature = shown ? QString::fromStdString(shown->dump())
                                          + QString::number(m.sampleExplanationShown())
                                          + QString::number(m.deadlinesOn()) + l.localeName()
                                    : QString();
    if (signature == built)
        return;
    built = signature;
    document_detail::clearLayout(viewLayout);
    view->setVisible(shown.has_value());
    if (!shown)
        return;
    if (m.sampleExplanationShown()) {
        auto *inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(inner);
        icon->setPixmap(documentPixmap(DocumentIcon::info, OvraColors::muted, 18));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addSpacing(OvraSpace::s);
        row->addWidget(kit::label(l.demoExplanationNote(), OvraType::bodySmall(), OvraColors::ink, inner), 1);
        auto *note = identified(QStringLiteral("demo-explanation-note"),
                                new Surface(inner, QMargins(16, 16, 16, 16), view));
        viewLayout->addWidget(note);
        viewLayout->addSpacing(OvraSpace::l);
    }
    const QString summary = document_detail::jsonText(*shown, "summary");
    QLabel *summaryLabel = kit::label(summary, OvraType::bodyMedium(), OvraColors::ink, view);
    summaryLabel->setObjectName(QStringLiteral("explanation-summary"));
    summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    viewLayout->addWidget(summaryLabel);
    // Full width, so that its error text wraps at the sheet's width; the button keeps to the start.
    viewLayout->addWidget(new ReadAloudButton(summary, nullptr, view));
    const QStringList actions = document_detail::jsonTexts(*shown, "actions");
    if (!actions.isEmpty()) {
        viewLayout->addSpacing(OvraSpace::xl);
        viewLayout->addWidget(kit::heading(l.actionsTitle(), OvraType::titleLarge(), OvraColors::ink, view));
        for (const QString &action : actions) {
            viewLayout->addSpacing(OvraSpace::s);
            viewLayout->addWidget(
                kit::label(QStringLiteral("• ") + action, OvraType::bodyMedium(), OvraColors::ink, view));
        }
    }
    viewLayout->addSpacing(OvraSpace::xl);
    viewLayout->addWidget(kit::heading(l.deadlineTitle(), OvraType::titleLarge(), OvraColors::ink, view));
    const QStringList quotes = document_detail::jsonTexts(*shown, "deadline_quotes");
    if (quotes.isEmpty())
        viewLayout->addWidget(kit::label(l.noDeadline(), OvraType::bodyMedium(), OvraColors::ink, view));
    for (qsizetype i = 0; i < quotes.size(); ++i) {
        viewLayout->addSpacing(OvraSpace::s);
        if (m.deadlinesOn())
            viewLayout->addWidget(
                new ExplanationDeadlineRow(quotes[i], m.document(),
                                           document_detail::screenDeadlineEnv(screen.controller, &screen),
                                           int(i), view));
        else
            viewLayout->addWidget(new DeadlineQuotation(quotes[i], view));
    }
}
