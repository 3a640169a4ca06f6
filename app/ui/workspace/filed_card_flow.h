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
    struct Hooks
    {
        std::function<const AppLocalizations &()> texts;
        std::function<QDateTime()> now;
        std::function<void()> onClose;     // dismisses the filed card
        std::function<void()> onDeadlines; // selects the deadlines tab
        std::function<void()> focusAdd;    // focus back to the add button
        // The card's suggestions; the deadline memory's own rule when empty.
        std::function<QCoro::Task<QList<DeadlineSuggestion>>(OvraDocument, QDateTime)> suggestions;
        // The deadline sheet, awaited until it closes.
        std::function<QCoro::Task<void>(DeadlineDraft, std::function<void()> onNotADeadline)> openSheet;
        // Asks before deleting the duplicate side and deletes it; true when done.
        std::function<QCoro::Task<bool>(DuplicatePair)> confirmDeleteDuplicate;
        // A snack bar with one action.
        std::function<void(QString text, QString action, std::function<void()> onAction)> snack;
        // Runs the exit animation, then the callback; at once when empty (reduced motion).
        std::function<void(std::function<void()>)> animateOut;
        // Unexpected errors of work nobody awaits.
        std::function<void(std::exception_ptr)> reportError;
    };

    FiledCardFlow(AppController &controller, DeadlineEnv env, OvraDocument document, Hooks hooks,
                  QObject *parent = nullptr);
    ~FiledCardFlow() override;

    const OvraDocument &document() const { return m_document; }
    const DeadlineEnv &env() const { return m_env; }
    const std::optional<QList<DeadlineSuggestion>> &suggestions() const { return m_suggestions; }
    const std::optional<QString> &result() const { return m_result; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool remembering() const { return m_remembering; }
    bool closing() const { return m_closing; }
    const std::optional<DuplicatePair> &pair() const { return m_pair; }
    bool pairLoaded() const { return m_pairLoaded; }
    bool hintDone() const { return m_hintDone; }
    int reloadGeneration() const { return m_reloadGeneration; }
    int pairGeneration() const { return m_pairGeneration; }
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

    // Starts one of the card's tasks without awaiting it; what escapes goes to the reportError hook.
    void startDetached(QCoro::Task<void> task);

signals:
    void changed();
    // The hint was settled: the view moves the focus into the deadline part.
    void hintSettled();

private:
    void onDeadlinesChanged();
    void finish();
    int ownCount() const;

    AppController &m_controller;
    DeadlineEnv m_env;
    OvraDocument m_document;
    Hooks m_hooks;
    std::optional<QList<DeadlineSuggestion>> m_suggestions;
    std::optional<QString> m_result;
    std::optional<QString> m_errorText;
    bool m_remembering = false;
    bool m_closing = false;
    int m_reloadGeneration = 0;
    std::optional<DuplicatePair> m_pair;
    int m_pairGeneration = 0;
    bool m_pairLoaded = false;
    bool m_hintDone = false;
    QList<Deadline> m_seenDeadlines;
    QMetaObject::Connection m_deadlineListener;
};
