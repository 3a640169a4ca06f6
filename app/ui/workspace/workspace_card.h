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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clear();
    // A card closed under the pointer keeps its place until the pointer leaves the list or
    // scrolls it: the rows below do not slide up under the pointer.
    void holdPlace();
    void releasePlace();
    bool holdsPlace() const { return heldIn != nullptr; }

    AppController &controller;
    bool canRetry = false;
    QVBoxLayout *layout = nullptr;
    QPointer<ReadingCard> reading;
    QPointer<UnreadableCard> unreadable;
    QPointer<FiledCardView> filed;
    QString shownKey;
    QPointer<QWidget> heldIn; // the list's view the pointer was in
};
