#pragma once

#include "models/deadline.h"
#include "models/document.h"
#include "services/backend/backend_results.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_suggestions.h"
#include "ui/deadlines/deadline_env.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AppController;
class AppLocalizations;

// What the filed card knows and does, without its widgets: the document's deadline suggestions
// and its duplicate pair (each load numbered, so only the latest may land), saving a suggestion,
// the deadline sheet, hiding a suggestion and the ways the card closes.
class FiledCardFlow : public QObject
{
    Q_OBJECT

public:
    // The time comes from the env's clock.
    struct Hooks
    {
        std::function<const AppLocalizations &()> texts;
        // The card's suggestions; the deadline memory's own rule when empty.
        std::function<QCoro::Task<QList<DeadlineSuggestion>>(OvraDocument, QDateTime)> suggestions;
        // The deadline sheet, awaited until it closes; true when the person said the suggestion
        // is no deadline (offered with offerNotADeadline).
        std::function<QCoro::Task<bool>(DeadlineDraft, bool offerNotADeadline)> openSheet;
        // Asks before deleting the duplicate side and deletes it; true when done.
        std::function<QCoro::Task<bool>(DuplicatePair)> confirmDeleteDuplicate;
    };

    FiledCardFlow(AppController &controller, DeadlineEnv env, OvraDocument document, Hooks hooks,
                  QObject *parent = nullptr);
    ~FiledCardFlow() override;

    const OvraDocument &document() const { return cardDocument; }
    const DeadlineEnv &env() const { return deadlineEnv; }
    const std::optional<QList<DeadlineSuggestion>> &suggestions() const { return loadedSuggestions; }
    const std::optional<QString> &result() const { return savedResult; }
    const std::optional<QString> &errorText() const { return shownError; }
    bool remembering() const { return rememberRunning; }
    bool closing() const { return closeStarted; }
    const std::optional<DuplicatePair> &pair() const { return duplicatePair; }
    bool pairLoaded() const { return pairIsLoaded; }
    bool hintDone() const { return hintIsDone; }
    int reloadGeneration() const { return reloadCount; }
    int pairGeneration() const { return pairLoadCount; }
    // Suggestions loaded, pair asked for, and the duplicate question (if any) settled.
    bool showsDeadlinePart() const;

    // Starts both loads.
    void start();
    // The card now shows another document (or the same): resets and loads again on a new one.
    void setDocument(const OvraDocument &document);

    QCoro::Task<void> reload();
    QCoro::Task<void> loadPair();
    QCoro::Task<void> remember(DeadlineSuggestion suggestion);
    QCoro::Task<void> openSheet(DeadlineDraft draft, std::optional<DeadlineSuggestion> suggestion);
    QCoro::Task<void> dismissSuggestion(DeadlineSuggestion suggestion);
    QCoro::Task<bool> deleteDuplicate(DuplicatePair pair);
    // The duplicate hint is settled (kept or deleted).
    void afterHint();
    void close();
    void goToDeadlines();

    DeadlineDraft draftFor(const DeadlineSuggestion &suggestion) const;
    DeadlineDraft newDraft() const;

    // Starts one of the card's tasks without awaiting it; what escapes goes to the env's reporter.
    void startDetached(QCoro::Task<void> task);
    // A view that animates the card away: close() then sends exitStarted and waits for finish().
    void setAnimatedExit(bool animated) { exitAnimated = animated; }
    // The exit animation is over: the card is done.
    void finish();

signals:
    void changed();
    // The card is done: dismiss it.
    void closed();
    // Asks for the deadlines tab.
    void deadlinesRequested();
    // The focus goes back to the add button.
    void focusAddRequested();
    // The hint was settled: the view moves the focus into the deadline part.
    void hintSettled();
    // A suggestion was hidden: the view offers to bring it back.
    void suggestionDismissed(const QString &quote);
    // close() began and the view animates the card away (setAnimatedExit).
    void exitStarted();

private:
    void onDeadlinesChanged();
    int ownCount() const;

    AppController &appController;
    DeadlineEnv deadlineEnv;
    OvraDocument cardDocument;
    Hooks cardHooks;
    std::optional<QList<DeadlineSuggestion>> loadedSuggestions;
    std::optional<QString> savedResult;
    std::optional<QString> shownError;
    bool rememberRunning = false;
    bool closeStarted = false;
    bool exitAnimated = false;
    int reloadCount = 0;
    std::optional<DuplicatePair> duplicatePair;
    int pairLoadCount = 0;
    bool pairIsLoaded = false;
    bool hintIsDone = false;
    QList<Deadline> seenDeadlines;
    QMetaObject::Connection deadlineListener;
};
