#include "ui/workspace/workspace_card.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/document_kit/reading_card.h"
#include "ui/document_kit/unreadable_card.h"
#include "ui/kit/tokens.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

WorkspaceCard::WorkspaceCard(AppController &owner, QWidget *parent) : QWidget(parent), controller(owner)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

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
        setVisible(false);
        return;
    }
    const FiledCardTracker &tracker = controller.uploads().filedCards();
    const std::optional<FiledCard> card = tracker.card();
    const AppLocalizations &l = AppLocalizations::of(this);
    if (!card) {
        if (tracker.readingCount() == 0) {
            clear();
            setVisible(false);
            return;
        }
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
        const QString key = QStringLiteral("unreadable-card-") + id;
        if (shownKey != key || !unreadable) {
            clear();
            unreadable = new UnreadableCard(this);
            connect(unreadable, &UnreadableCard::retryRequested, this, [this] {
                if (canRetry)
                    emit retryRequested();
            });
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
        layout->addWidget(filed);
        shownKey = key;
    }
    // The cards waiting behind this one are more documents to come, as those still being read.
    filed->setCard(card->document, tracker.readingCount() + tracker.waitingCount());
    setVisible(true);
}
