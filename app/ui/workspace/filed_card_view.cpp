/*
 * Builds the filed card's widgets around a FiledCardFlow and redraws them from its state. The
 * constructor gives the flow hooks for the texts, the deadline sheet and the delete question, then
 * connects the buttons to it. A changed() from the flow runs refresh(), which picks the offer or
 * the result, keeps or replaces the duplicate hint and rebuilds the deadline part. Closing goes in
 * a circle: close() sends exitStarted, the fader shrinks the card, its end calls finish(), and
 * closed() dismisses the card in the controller.
 */
#include "ui/workspace/filed_card_view.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/background_task.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_suggestion_card.h"
#include "ui/kit/chevron.h"
#include "ui/kit/launch.h"
#include "ui/kit/live_region.h"
#include "ui/kit/message_host.h"
#include "ui/kit/cross_fade.h"
#include "ui/kit/grow_fade.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/card_style.h"
#include "ui/document_kit/delete_confirm_dialog.h"
#include "ui/document_kit/duplicate_hint.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/filed_card_flow.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Dismisses the controller's filed card when it still shows the document.
void dismissFiledCard(AppController &controller, const QString &id)
{
    // The current card is looked up at the time of the call, because hideEvent() runs this late
    // and another document may have taken the place by then.
    const std::optional<FiledCard> now = controller.uploads().filedCard();
    if (now && now->document.id == id)
        controller.uploads().dismissFiledCard();
}

} // namespace

FiledCardView::FiledCardView(AppController &owner, OvraDocument document, QWidget *parent)
    : LocalizedWidget(parent), controller(owner)
{
    // refresh() picks the title's style by layout direction, so a change of direction has to run
    // retext() as well.
    retextAlsoOn(RetextOn::direction);
    setObjectName(QStringLiteral("filed-card-") + document.id);
    QPointer<FiledCardView> self(this);
    FiledCardFlow::Hooks hooks;
    // Looked up on each call, so the flow keeps no reference to texts that a change of language
    // would replace.
    hooks.texts = [self]() -> const AppLocalizations & { return AppLocalizations::of(self); };
    AppController *app = &controller;
    const DeadlineEnv env = DeadlineEnv::of(controller);
    // The card's own work tells of an unexpected failure on the card's page too.
    DeadlineEnv cardEnv = env;
    // Only the copy is changed: the sheet opened below still gets env with its own reporter.
    cardEnv.reportError = kit::unexpectedErrors(this, controller.errorReporter());
    // After the wait only end is read. The captures live in the hook object, which the flow owns,
    // and not in the coroutine, so self and env should not be used past that point.
    hooks.openSheet = [self, env](DeadlineDraft draft, bool offerNotADeadline) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto showing = showDeadlineSheetWithActions(self, draft, env, std::nullopt, offerNotADeadline);
        const DeadlineSheetEnd end = co_await std::move(showing);
        // Other ways of ending the sheet give false, a saved deadline included; the flow notices
        // that one by counting the document's deadlines.
        co_return end == DeadlineSheetEnd::notADeadline;
    };
    hooks.confirmDeleteDuplicate = [self, app](DuplicatePair pair) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // The deletion is handed over as a function for the dialog to run, and holds the
        // controller and a copy of the pair instead of the view.
        std::function<QCoro::Task<DeletionResult>()> action = [app, pair]() {
            return app->deleteDuplicate(pair);
        };
        auto deleting = confirmAndDeleteDocument(self, std::move(action), pair.duplicate);
        co_return co_await std::move(deleting);
    };
    cardFlow = new FiledCardFlow(controller, cardEnv, document, hooks, this);
    // Makes close() wait for finish(), which the fader's finished signal calls further down.
    // Without that connection the card would never send closed() after a click on close.
    cardFlow->setAnimatedExit(true);
    // fader is still null here; the lambda reads it only when the signal comes, after the
    // constructor has created it.
    connect(cardFlow, &FiledCardFlow::exitStarted, this,
            [this] { fader->run(false, exitMs, QEasingCurve::InCubic); });
    connect(cardFlow, &FiledCardFlow::suggestionDismissed, this, &FiledCardView::offerUndo);
    // The controller is the receiver and the id is a copy, so the dismissal needs nothing from the
    // view it may take down.
    connect(cardFlow, &FiledCardFlow::closed, &controller,
            [app, id = document.id] { dismissFiledCard(*app, id); });
    connect(cardFlow, &FiledCardFlow::deadlinesRequested, this, &FiledCardView::deadlinesRequested);
    connect(cardFlow, &FiledCardFlow::focusAddRequested, this, &FiledCardView::focusAddRequested);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("filed-card"));
    styleCard(card);
    surface = card;
    fader = new kit::GrowFade(card, this);
    outer->addWidget(fader);
    // The card's exit ends once it has shrunk away.
    connect(fader, &kit::GrowFade::finished, cardFlow, [flow = cardFlow](bool shown) {
        // The entrance ends with shown true; without this test the card would be finished as soon
        // as it had grown in.
        if (!shown)
            flow->finish();
    });
    connect(cardFlow, &FiledCardFlow::exitStarted, this, &FiledCardView::leaving);
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::s, OvraSpace::l);
    // Holds the two bodies, offer and resultBody, and refresh() chooses which of them shows.
    bodySwitch = new kit::CrossFade(card);
    bodySwitch->setObjectName(QStringLiteral("filed-card-bodies"));

    offer = new QWidget(card);
    offer->setObjectName(QStringLiteral("filed-card-offer"));
    auto *offerLayout = new QVBoxLayout(offer);
    offerLayout->setContentsMargins(0, 0, OvraSpace::s, 0);
    offerLayout->setSpacing(OvraSpace::s);
    auto *top = new QHBoxLayout;
    heading = kit::heading(QString(), OvraType::titleLarge());
    top->addWidget(heading, 1);
    closeButton = identified(QStringLiteral("filed-card-close"), kit::closeButton(QString()));
    connect(closeButton, &QToolButton::clicked, cardFlow, &FiledCardFlow::close);
    top->addWidget(closeButton, 0, Qt::AlignTop);
    offerLayout->addLayout(top);
    title = identified(QStringLiteral("filed-card-title"), kit::textButton(QString()));
    title->setMinimumHeight(OvraSpace::target);
    // The chevron at the trailing end; the layout mirrors it in right-to-left languages.
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(OvraSpace::s, 0, OvraSpace::s, 0);
    titleRow->addStretch(1);
    titleRow->addWidget(kit::chevron(OvraColors::muted, 20, title), 0, Qt::AlignVCenter);
    // The document is read at the click, so after setCard() the button opens the one now shown.
    connect(title, &QPushButton::clicked, this, [this] { emit openRequested(cardFlow->document()); });
    offerLayout->addWidget(title);
    // Stays empty until a pair is found; it keeps the hint's place between the title and the
    // deadline part.
    hintSlot = new QVBoxLayout;
    offerLayout->addLayout(hintSlot);
    deadlinePart = new QWidget(offer);
    deadlinePart->setObjectName(QStringLiteral("filed-card-deadline-part"));
    // Emptied and filled again on each refresh(), so no pointer to its widgets is kept, apart from
    // moreSuggestions.
    deadlineLayout = new QVBoxLayout(deadlinePart);
    deadlineLayout->setContentsMargins(0, 0, 0, 0);
    offerLayout->addWidget(deadlinePart);
    more = identified(QStringLiteral("filed-card-more"),
                      kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted));
    offerLayout->addWidget(more);
    bodySwitch->addChild(offer);

    resultBody = new QWidget(card);
    resultBody->setObjectName(QStringLiteral("filed-card-result"));
    auto *resultLayout = new QVBoxLayout(resultBody);
    resultLayout->setContentsMargins(0, 0, OvraSpace::s, 0);
    auto *resultTop = new QHBoxLayout;
    resultText = identified(QStringLiteral("filed-card-result-text"), kit::label(QString(), OvraType::bodyLarge()));
    kit::makeLiveRegion(resultText);
    resultTop->addWidget(resultText, 1);
    resultClose = kit::closeButton(QString());
    resultClose->setObjectName(QStringLiteral("filed-card-result-close"));
    connect(resultClose, &QToolButton::clicked, cardFlow, &FiledCardFlow::close);
    resultTop->addWidget(resultClose, 0, Qt::AlignTop);
    resultLayout->addLayout(resultTop);
    goToDeadlines = identified(QStringLiteral("filed-card-deadlines"), kit::filledButton(QString()));
    connect(goToDeadlines, &QPushButton::clicked, cardFlow, &FiledCardFlow::goToDeadlines);
    resultLayout->addWidget(goToDeadlines, 0, Qt::AlignLeading);
    bodySwitch->addChild(resultBody);
    stack->addWidget(bodySwitch);

    // The suggestions after the first are offered in the document's deadline sheet.
    moreSuggestions = identified(QStringLiteral("filed-card-more-suggestions"), kit::textButton(QString()));
    // Created once and reused, so its click connection outlasts the rebuilds. It needs a parent
    // here because it enters the layout only when there is more than one suggestion.
    moreSuggestions->setParent(deadlinePart);
    moreSuggestions->hide();
    connect(moreSuggestions, &QPushButton::clicked, this,
            [this] { emit openSuggestionsRequested(cardFlow->document()); });

    connect(cardFlow, &FiledCardFlow::changed, this, &FiledCardView::refresh);
    // Qt shows a widget newly added to a visible parent's layout only on a later turn of the event
    // loop, and focusDeadlinePart() passes over what is not visible. Hence the timer of zero.
    connect(cardFlow, &FiledCardFlow::hintSettled, this,
            [this] { QTimer::singleShot(0, this, [this] { focusDeadlinePart(); }); });
    // Drawn once before the loads, so heading and title are there while they run. The changed
    // connection must already stand: a load that has nothing to wait for reports back inside
    // start().
    refresh();
    cardFlow->start();
    // The card grows in once; under reduced motion it is there at once.
    fader->setValue(0.0);
    fader->run(true, entranceMs, QEasingCurve::OutCubic);
}

FiledCardView::~FiledCardView() = default;

// The count is stored first because both branches end in refresh(), the first by way of changed().
// The whole document is compared here but only the id in the flow: a new category under the same
// id redraws the card and keeps its loaded suggestions.
void FiledCardView::setCard(const OvraDocument &document, int readingCount)
{
    othersReading = readingCount;
    if (document != cardFlow->document())
        cardFlow->setDocument(document);
    else
        refresh();
}

// All the card's texts are set in refresh(), so a new language or direction needs no other work.
void FiledCardView::retext()
{
    refresh();
}

void FiledCardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A result that leaves the screen unclosed is dismissed, so it does not come back.
    if (cardFlow->result() && !cardFlow->closing() && !resultLeft) {
        resultLeft = true;
        // Run by the controller: it is dropped if the controller is gone by then.
        AppController *app = &controller;
        // Put off to the next turn of the event loop, so the dismissal does not run in the middle
        // of this view's hide event.
        QTimer::singleShot(0, app, [app, id = cardFlow->document().id] { dismissFiledCard(*app, id); });
    }
}

// Takes the first child that is visible, enabled and reachable by Tab. Children of a hidden part
// are not visible either, so the close button gets the focus while the part is hidden.
void FiledCardView::focusDeadlinePart()
{
    const QList<QWidget *> inside = deadlinePart->findChildren<QWidget *>();
    for (QWidget *w : inside)
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    closeButton->setFocus(Qt::OtherFocusReason);
}

void FiledCardView::offerUndo(const QString &quote)
{
    MessageHost *host = MessageHost::of(this);
    if (!host)
        return;
    // The undo outlives the card: the hidden suggestion comes back also after the card closed.
    DismissedSuggestions *dismissed = &controller.dismissedSuggestions();
    // The action may run long after this call, so it holds copies and the controller's store; only
    // the reload depends on the flow still being there.
    const QString id = cardFlow->document().id;
    QPointer<FiledCardFlow> flow = cardFlow;
    const AppLocalizations &l = AppLocalizations::of(this);
    host->dismiss();
    host->show(l.suggestionDismissed(), kit::messageAction(l.deadlineUndo(), [dismissed, id, quote, flow] {
                   dismissed->undo(id, quote);
                   if (flow)
                       flow->startDetached(flow->reload());
               }));
}

// Runs on each change of the flow, on retext() and from setCard(), so it must give the same
// picture when called twice in a row.
void FiledCardView::refresh()
{
    const AppLocalizations *maybe = AppLocalizations::maybeOf(this);
    // Without texts nothing is drawn; the next changed() or retext() tries again.
    if (!maybe)
        return;
    const AppLocalizations &l = *maybe;
    const OvraDocument &document = cardFlow->document();
    const bool showingResult = cardFlow->result().has_value();
    // Read before showChild() changes it, so that the focus moves below only when the result first
    // appears.
    const bool resultWasShown = bodySwitch->shownChild() == resultBody;
    bodySwitch->showChild(showingResult ? resultBody : offer, crossFadeMs);
    heading->setText(l.filedUnder(categoryLabel(l, document.category)));
    closeButton->setToolTip(l.close());
    closeButton->setAccessibleName(l.close());
    resultClose->setToolTip(l.close());
    resultClose->setAccessibleName(l.close());
    // The title starts at the card's leading edge; the chevron keeps the trailing end to itself.
    // A style sheet mirrors its paddings in right-to-left layouts, but not the text alignment.
    kit::setSurfaceStyle(title, layoutDirection() == Qt::RightToLeft ? "cardTitleRtl" : "cardTitle");
    title->setText(displayTitle(l, document));
    title->setAccessibleName(displayTitle(l, document));

    // The duplicate hint, keyed by the document.
    const std::optional<DuplicatePair> &pair = cardFlow->pair();
    const QString hintKey = QStringLiteral("duplicate-hint-") + document.id;
    // A hint with the same key is kept across refreshes, as a new one would lose its state and
    // focus. When the document changes, the flow clears its pair first, and the branch below
    // removes the old hint.
    if (pair && (!hint || hint->property("key").toString() != hintKey)) {
        delete hint;
        QPointer<FiledCardView> self(this);
        AppController *app = &controller;
        // A copy, since the actions run later, when the flow may hold another pair.
        const DuplicatePair shownPair = *pair;
        DuplicateHint::Actions hintActions;
        hintActions.keep = [app, shownPair]() { return app->keepDuplicate(shownPair); };
        // Removing goes through the flow, which asks first and closes the card if its own document
        // was deleted; keeping goes straight to the controller.
        hintActions.remove = [self, shownPair]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->cardFlow->deleteDuplicate(shownPair);
        };
        hint = new DuplicateHint(document.id, shownPair, hintActions, DuplicatePlacement::card,
                                 DuplicateKeptStyle::inline_, controller.clock(), offer);
        connect(hint, &DuplicateHint::done, this, [this] { cardFlow->afterHint(); });
        hint->setProperty("key", hintKey);
        hintSlot->addWidget(hint);
    } else if (!pair && hint) {
        delete hint;
    }

    // The deadline part, once the duplicate question is settled.
    while (QLayoutItem *item = deadlineLayout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != moreSuggestions) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const bool part = cardFlow->showsDeadlinePart();
    deadlinePart->setVisible(part);
    if (part) {
        auto *divider = new QFrame(deadlinePart);
        divider->setFrameShape(QFrame::HLine);
        kit::setSurfaceStyle(divider, "lineRule");
        deadlineLayout->addWidget(divider);
        // Can be dereferenced because showsDeadlinePart() is true only with the suggestions
        // loaded.
        const QList<DeadlineSuggestion> &found = *cardFlow->suggestions();
        if (found.isEmpty()) {
            deadlineLayout->addWidget(kit::label(l.noSuggestionFound(), OvraType::bodyMedium()));
            auto *add = identified(QStringLiteral("filed-card-add"), kit::filledButton(l.addDeadline()));
            FiledCardFlow *f = cardFlow;
            connect(add, &QPushButton::clicked, f,
                    [f] { f->startDetached(f->openSheet(f->newDraft(), std::nullopt)); });
            deadlineLayout->addWidget(add, 0, Qt::AlignLeading);
        } else {
            // Copied for the slots below: found refers to the flow's own list, which a reload
            // replaces.
            const DeadlineSuggestion first = found.first();
            FiledCardFlow *f = cardFlow;
            const QDateTime now = cardFlow->env().now();
            // Takes the saving state and the error at construction, so a change in either is shown
            // by building a new card.
            auto *card =
                new DeadlineSuggestionCard(first, now, reminderHintFor(l, cardFlow->env(), first.date),
                                           cardFlow->remembering(), cardFlow->errorText(), deadlinePart);
            connect(card, &DeadlineSuggestionCard::rememberRequested, f,
                    [f, first] { f->startDetached(f->remember(first)); });
            connect(card, &DeadlineSuggestionCard::changeRequested, f,
                    [f, first] { f->startDetached(f->openSheet(f->draftFor(first), first)); });
            deadlineLayout->addWidget(card);
            // With 3 suggestions the card shows the first and the button speaks of 2 more; with 1
            // the button stays out of the layout.
            if (found.size() > 1) {
                moreSuggestions->setText(l.suggestionMoreInDocument(int(found.size()) - 1));
                deadlineLayout->addWidget(moreSuggestions, 0, Qt::AlignLeading);
            }
        }
    }
    // indexOf() gives -1 when the button was not added in this pass, which hides it, also while
    // the whole part is hidden.
    moreSuggestions->setVisible(deadlineLayout->indexOf(moreSuggestions) >= 0);
    more->setVisible(othersReading > 0);
    if (othersReading > 0)
        more->setText(l.readingMore(othersReading));

    if (showingResult) {
        resultText->setText(*cardFlow->result());
        goToDeadlines->setText(l.goToDeadlines());
        // The focus moves once, at the change from offer to result. Later refreshes leave it where
        // the person put it, and a card that is not on screen does not take it.
        if (!resultWasShown && isVisible())
            goToDeadlines->setFocus(Qt::OtherFocusReason);
    }
}
