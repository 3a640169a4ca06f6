#include "ui/document/explain_body.h"

#include "l10n/app_localizations.h"
#include "ui/deadlines/deadline_quotation.h"
#include "ui/deadlines/explanation_deadline_row.h"
#include "ui/document/document_detail_parts.h"
#include "ui/document/read_aloud_button.h"
#include "ui/explain/explain_callout.h"
#include "ui/domain/document_icons.h"
#include "ui/kit/surface.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/reading_area.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QPointer>
#include <QVBoxLayout>

DocumentDetailScreen::ExplainBody::ExplainBody(DocumentDetailScreen &screen, QWidget *parent)
    : QWidget(parent), screen(screen), sheet(qobject_cast<OvraSheet *>(parent))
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
    // The focus of the start button stays in the body while the button is off ("Loading…") rather
    // than going on to the drag handle, where a second Enter would close the sheet; it goes to the
    // explanation once that comes, or back to the button when the run ends without one.
    QWidget *focus = QApplication::focusWidget();
    if (focus && callout->isAncestorOf(focus))
        startFocusWaits = true;
    else if (focus && focus != this)
        startFocusWaits = false; // the person moved on (no focus: a dialog or another window is on top)
    callout->setLabel(m.explaining() ? l.loading() : l.explain());
    callout->setStartEnabled(m.canExplain());
    callout->setHideBody(shown.has_value());
    if (startFocusWaits) {
        QPushButton *startButton = callout->startButton();
        if (!shown && startButton->isVisibleTo(this) && startButton->isEnabled()) {
            startFocusWaits = false;
            startButton->setFocus(Qt::OtherFocusReason);
        } else if (!shown) {
            setFocus(Qt::OtherFocusReason);
        }
    }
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
    // Qt gives selectable text the focus by click alone; the keyboard's selection wants Tab too.
    summaryLabel->setFocusPolicy(Qt::StrongFocus);
    viewLayout->addWidget(summaryLabel);
    // The text takes the keyboard for its selection; its ring stands just outside the lines.
    kit::overlayFocusRing(
        summaryLabel,
        [this, summaryLabel] {
            return QRect(summaryLabel->mapTo(this, QPoint(0, 0)), summaryLabel->size()).adjusted(-5, -5, 5, 5);
        },
        false, OvraRadius::small, this);
    // The sheet opens on the explanation once one is shown, not on its drag handle; and the focus
    // of the start button that brought it goes on to it. Both stay where the sheet begins, so the
    // header is not scrolled away.
    kit::markInitialFocus(summaryLabel);
    summaryView = summaryLabel;
    if (QScrollArea *area = sheet ? sheet->scrollArea() : nullptr)
        kit::readByKeyboard(area);
    if (startFocusWaits) {
        startFocusWaits = false;
        QTimer::singleShot(0, this, [this] { focusExplanation(); });
    }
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

void DocumentDetailScreen::ExplainBody::focusExplanation()
{
    // Where the explanation is longer than the sheet (it usually starts below the fold), the
    // sheet's text area takes the focus and scrolls by the keys, so the header stays in view;
    // else the text itself.
    QScrollArea *area = sheet ? sheet->scrollArea() : nullptr;
    QWidget *target = summaryView.data();
    if (area && (area->focusPolicy() & Qt::TabFocus))
        target = area;
    if (target && target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
}

void DocumentDetailScreen::ExplainBody::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sheet gave the focus to the text before it was laid out; once it knows whether it
    // scrolls, the focus goes where the text can be read from.
    QTimer::singleShot(0, this, [this] {
        if (summaryView && QApplication::focusWidget() == summaryView)
            focusExplanation();
    });
}
