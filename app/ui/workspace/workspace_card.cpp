/*
 * One slot shows at most one card, picked from the upload tracker's state each time refresh runs.
 * A key of card kind and document id tells whether the present card can be updated or must be
 * replaced. When a card goes while the pointer is over the surrounding scroll view, the slot keeps
 * its height and filters that view's events until the pointer leaves or the wheel turns.
 */
#include "ui/workspace/workspace_card.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/document_kit/reading_card.h"
#include "ui/document_kit/unreadable_card.h"
#include "ui/kit/tokens.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

WorkspaceCard::WorkspaceCard(AppController &owner, QWidget *parent) : QWidget(parent), controller(owner)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Must be called while the card still has its height, as that height is what gets frozen. It does
// nothing when a place is already held, the slot is not visible, no scroll area encloses it or the
// pointer is outside the view.
void WorkspaceCard::holdPlace()
{
    if (holdsPlace() || !isVisible())
        return;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    QWidget *view = area ? area->viewport() : nullptr;
    if (!view || !view->rect().contains(view->mapFromGlobal(QCursor::pos())))
        return;
    setMinimumHeight(height());
    heldIn = view;
    view->installEventFilter(this);
}

void WorkspaceCard::releasePlace()
{
    // The guarded pointer is null if the view has been destroyed, and then there is no filter to
    // remove.
    if (heldIn)
        heldIn->removeEventFilter(this);
    heldIn = nullptr;
    setMinimumHeight(0);
    // An empty slot was kept visible only to hold the place; a card that has arrived meanwhile
    // stays shown.
    if (!showsCard())
        setVisible(false);
}

bool WorkspaceCard::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it goes on to the view afterwards, so the wheel turn that ends
    // the hold still scrolls.
    if (watched == heldIn && (event->type() == QEvent::Leave || event->type() == QEvent::Wheel))
        releasePlace();
    return QWidget::eventFilter(watched, event);
}

// The deleted cards' guarded pointers turn null by themselves, so showsCard is false right after
// this.
void WorkspaceCard::clear()
{
    delete reading;
    delete unreadable;
    delete filed;
    shownKey.clear();
}

bool WorkspaceCard::showsCard() const
{
    return reading || unreadable || filed;
}

void WorkspaceCard::refresh()
{
    if (!controller.deadlinesActive()) {
        clear();
        // Comes after clear, so that releasePlace finds no card and hides the slot.
        releasePlace();
        return;
    }
    const FiledCardTracker &tracker = controller.uploads().filedCards();
    const std::optional<FiledCard> card = tracker.card();
    const AppLocalizations &l = AppLocalizations::of(this);
    if (!card) {
        if (tracker.readingCount() == 0) {
            // The card went (closed at once under reduced motion): its place is held as above.
            if (showsCard())
                holdPlace();
            clear();
            setVisible(holdsPlace());
            return;
        }
        // The reading card is not tied to a document: one instance stays while the number of files
        // being read changes.
        if (!reading) {
            clear();
            reading = new ReadingCard(this);
            layout->addWidget(reading);
        }
        shownKey = QStringLiteral("reading");
        reading->setCount(l, tracker.readingCount());
        setVisible(true);
        return;
    }
    const QString id = card->document.id;
    if (card->failed) {
        // The prefix keeps a failed and a filed card for the same id apart, so a document that
        // succeeds on retry gets a new card.
        const QString key = QStringLiteral("unreadable-card-") + id;
        if (shownKey != key || !unreadable) {
            clear();
            unreadable = new UnreadableCard(this);
            connect(unreadable, &UnreadableCard::retryRequested, this, [this] {
                // Checked at the moment of the click, since canRetry may have changed after the
                // card was last given it.
                if (canRetry)
                    emit retryRequested();
            });
            // Connected before the dismissal below, because slots run in connection order: the
            // height must be held before the tracker drops the card.
            connect(unreadable, &UnreadableCard::closeRequested, this, [this] { holdPlace(); });
            connect(unreadable, &UnreadableCard::closeRequested, &controller.uploads(),
                    &Uploads::dismissFiledCard);
            layout->addWidget(unreadable);
            shownKey = key;
        }
        unreadable->setDocument(l, card->document, canRetry);
        setVisible(true);
        return;
    }
    const QString key = QStringLiteral("filed-card-") + id;
    if (shownKey != key || !filed) {
        clear();
        filed = new FiledCardView(controller, card->document, this);
        connect(filed, &FiledCardView::openRequested, this, &WorkspaceCard::openRequested);
        connect(filed, &FiledCardView::openSuggestionsRequested, this,
                &WorkspaceCard::openSuggestionsRequested);
        connect(filed, &FiledCardView::deadlinesRequested, this, &WorkspaceCard::deadlinesRequested);
        connect(filed, &FiledCardView::focusAddRequested, this, &WorkspaceCard::focusAddRequested);
        connect(filed, &FiledCardView::leaving, this, [this] { holdPlace(); });
        layout->addWidget(filed);
        shownKey = key;
    }
    // The cards waiting behind this one are more documents to come, as those still being read.
    filed->setCard(card->document, tracker.readingCount() + tracker.waitingCount());
    setVisible(true);
}
