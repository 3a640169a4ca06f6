#pragma once

#include "ui/workspace/filed_card_view.h"

#include <QPointer>
#include <QWidget>

class AppController;
class QVBoxLayout;
class ReadingCard;
class UnreadableCard;

// The filed card slot: the reading card, the unreadable card or the filed card of the latest
// upload, while deadlines are active. Cards are keyed by the document: another document makes
// a new card.
class WorkspaceCard : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceCard(AppController &controller, QWidget *parent = nullptr);
    // Off while an add or import runs.
    void setRetryEnabled(bool enabled) { canRetry = enabled; }
    // Follows the controller's filed-card tracker.
    void refresh();
    // Whether the slot shows anything.
    bool showsCard() const;
    FiledCardView *filedCard() const { return filed; }

signals:
    void retryRequested();
    void openRequested(const OvraDocument &document);
    // Opens the document with its deadline sheet.
    void openSuggestionsRequested(const OvraDocument &document);
    void deadlinesRequested();
    void focusAddRequested();

private:
    void clear();

    AppController &controller;
    bool canRetry = false;
    QVBoxLayout *layout = nullptr;
    QPointer<ReadingCard> reading;
    QPointer<UnreadableCard> unreadable;
    QPointer<FiledCardView> filed;
    QString shownKey;
};
