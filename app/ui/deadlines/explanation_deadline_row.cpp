/*
 * Shows a quoted passage with an action beside it: a button that opens the deadline sheet, or a
 * chip once the document has an open deadline on the date found in the quote. render() works this
 * out anew from the controller whenever it signals a change, so the row keeps no saved state of
 * its own. A deadline stored through the sheet therefore shows up by way of that signal. The
 * layout turns from side by side to stacked when the row gets narrow.
 */
#include "ui/deadlines/explanation_deadline_row.h"

#include "l10n/app_localizations.h"
#include "services/deadlines/deadline_controller.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_quotation.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/deadlines/deadline_widgets.h"
#include "ui/kit/progress_ring.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

ExplanationDeadlineRow::ExplanationDeadlineRow(const QString &quote, const OvraDocument &document,
                                               DeadlineEnv env, int index, QWidget *parent)
    : LocalizedView(false, parent), quote(quote), document(document), env(std::move(env)), index(index)
{
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::s);
    sideBySide = new QWidget(this);
    quotation = new DeadlineQuotation(quote, sideBySide);
    actionBox = new QWidget(sideBySide);
    auto *actionLayout = new QVBoxLayout(actionBox);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sideBySide);
    error = liveErrorLabel(this);
    column->addWidget(error);
    auto *grid = new QBoxLayout(QBoxLayout::LeftToRight, sideBySide);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(OvraSpace::m);
    grid->addWidget(quotation, 1);
    grid->addWidget(actionBox, 0, Qt::AlignTop);
    // Connected and rendered last, because render() needs the action box with its layout and the
    // error label. this->env is meant, as the parameter has been moved from.
    if (this->env.controller)
        connect(this->env.controller, &DeadlineController::changed, this, [this] { render(); });
    render();
}

void ExplanationDeadlineRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At 359 pixels the action goes below the quotation, at 360 it stands beside it. The layout is
    // touched only when this limit is crossed.
    const bool nowNarrow = width() < 360;
    if (nowNarrow != narrow) {
        narrow = nowNarrow;
        if (auto *grid = qobject_cast<QBoxLayout *>(sideBySide->layout()))
            grid->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

void ExplanationDeadlineRow::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l || !env.controller)
        return;
    const DeadlineController &store = *env.controller;
    // A quote without a recognisable date can't be matched, so it keeps the button even if its
    // deadline was saved.
    const std::optional<QDate> date = explanationQuoteDate(quote);
    bool saved = false;
    if (date) {
        for (const Deadline &d : store.deadlinesFor(document.id))
            saved = saved || (!d.isDone() && d.dueDate == *date);
    }
    const bool loading = store.loading() && store.allDeadlines().isEmpty();
    const std::optional<QString> code = store.loading() ? std::nullopt : store.errorCode();

    QLayout *actions = actionBox->layout();
    // Removes the old action before the new one is made. Deletion is put off because the button
    // may still be handling its click, and hiding it keeps two actions from showing together.
    while (QLayoutItem *item = actions->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (saved) {
        auto *chip = new QWidget(actionBox);
        chip->setObjectName(QStringLiteral("explanation-deadline-saved-") + QString::number(index));
        chip->setAttribute(Qt::WA_StyledBackground, true);
        kit::setSurfaceStyle(chip, "savedChip");
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(OvraSpace::s, OvraSpace::xs, OvraSpace::m, OvraSpace::xs);
        row->addWidget(deadlineIconLabel(DeadlineIcon::check, OvraColors::brand, 18, chip));
        row->addWidget(kit::label(l->suggestionRemembered(), OvraType::labelLarge(), OvraColors::ink, chip));
        actions->addWidget(chip);
    } else {
        // While the store loads its first deadlines, the button is disabled and holds a ring in
        // place of text. The accessible name then says what the missing text cannot.
        QPushButton *button = kit::filledButton(loading ? QString() : l->suggestionRemember(), actionBox);
        button->setObjectName(QStringLiteral("explanation-deadline-") + QString::number(index));
        button->setEnabled(!loading);
        if (loading) {
            button->setAccessibleName(l->loading());
            auto *ringLayout = new QHBoxLayout(button);
            ringLayout->setContentsMargins(0, 0, 0, 0);
            ringLayout->addWidget(new ProgressRing(l->loading(), 20, button), 0, Qt::AlignCenter);
        }
        connect(button, &QPushButton::clicked, this, [this] { open(); });
        actions->addWidget(button);
    }
    setLiveText(error, code ? std::optional<QString>(errorMessage(*l, *code)) : std::nullopt);
}

void ExplanationDeadlineRow::open()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    // The draft is built at the click, in the language then in use. Nothing is awaited here.
    startDeadlineSheetWithActions(this, explanationDraft(*l, document.id, quote), env);
}
