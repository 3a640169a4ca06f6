#pragma once

#include "models/document.h"
#include "services/capture/captured_file.h"
#include "services/clock.h"
#include "services/drafts/local_draft.h"
#include "models/session_key.h"
#include "services/uploads/filed_card.h"
#include "platform/async/shared_operation.h"
#include "services/uploads/upload_queue_host.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// Stores every added file as a draft before sending it, sends waiting drafts again later (slot
// waits, connection retries), polls the status of documents the server is still reading and
// turns a filed upload into a filed card. Timers run on the host's clock.
class UploadQueue : public QObject
{
    Q_OBJECT

public:
    // The work a receiver starts for a load the queue asks for, handed back so the queue can
    // wait for its end. Left empty, the load counts as done at once. Receivers connect directly
    // (same thread): the queue reads it as soon as the signal returns.
    struct OwnerWork
    {
        std::optional<QCoro::Task<void>> task;
    };

    explicit UploadQueue(UploadQueueHost &host, QObject *parent = nullptr);
    ~UploadQueue() override;

    // The document when it was uploaded now; none when it stays queued.
    QCoro::Task<std::optional<OvraDocument>> import(CapturedFile file);
    // Sends one waiting draft now.
    QCoro::Task<void> uploadDraft(LocalDraft draft);
    // Removes one waiting draft of the signed-in user.
    QCoro::Task<void> removeDraft(LocalDraft draft);
    // Starts a queue pass for the active session (not awaited).
    void kickQueue();
    // Hides the filed card and notifies.
    void dismissFiledCard();

    FiledCardTracker &filedCards() { return tracker; }
    const FiledCardTracker &filedCards() const { return tracker; }
    std::optional<FiledCard> filedCard() const { return tracker.card(); }

    // Documents being uploaded or read, in the order they were added.
    const QList<OvraDocument> &reading() const { return readingDocuments; }
    bool isReading(const QString &documentId) const;
    void removeReading(const QString &documentId);

    bool waitingForSlots() const { return waitingFlag; }
    // A queue pass is running.
    bool retrying() const { return passRunning; }
    // A draft refused with a permanent upload code: kept, not sent again by later passes; the
    // code for the screen. None for drafts not refused.
    std::optional<QString> refusedCode(const QString &draftId) const;

    // No start time, attempts 0, no poll timer: the next poll comes after the shortest delay.
    void resetPollSchedule();
    // Brings the status polling up to date after a page load (listed: the page was applied).
    void syncPolling(SessionKey key, bool listed);
    // True only the first time for this session identifier.
    bool startQueueOnceFor(const QString &sessionId);
    // Stops polling and waits, empties in-flight, sent, reading and refusals, clears the tracker.
    void clearWorkspace();
    // Stops polling and cancels the slot and retry timers.
    void dispose();

    // Upload codes that no resend can cure.
    static bool isPermanentUploadCode(const QString &code);

signals:
    // The whole library should be loaded again.
    void libraryReloadRequested(UploadQueue::OwnerWork *work);
    // The first page for the key should be loaded; the load brings the polling up to date
    // itself (syncPolling).
    void firstPageRequested(SessionKey key, UploadQueue::OwnerWork *work);
    // The counts per category should be refreshed; nobody waits for it.
    void countRefreshRequested(SessionKey key);

private:
    struct Flight
    {
        quint64 token = 0;
        SharedOperation<std::optional<OvraDocument>> task;
    };

    SessionKey requireSession() const;
    void requireCurrent(const SessionKey &key) const;
    bool isCurrent(const SessionKey &key) const { return host.isCurrent(key); }
    void notify();
    // Runs work without awaiting it; its errors go to the host.
    void startDetached(QCoro::Task<void> work);
    void startPass(SessionKey key);
    // Ask the owner for a load and wait until it ended; its errors reach the caller.
    QCoro::Task<void> reloadLibrary();
    QCoro::Task<void> loadFirstPage(SessionKey key);

    QCoro::Task<std::optional<OvraDocument>> sendDraft(SessionKey key, LocalDraft draft);
    QCoro::Task<std::optional<OvraDocument>> sendFlight(SessionKey key, LocalDraft draft, quint64 token);
    QCoro::Task<std::optional<OvraDocument>> sendDraftOnce(SessionKey key, LocalDraft draft);
    QCoro::Task<void> refreshDrafts(SessionKey key);
    void waitForSlots(const SessionKey &key);
    void scheduleConnectionRetry(const SessionKey &key);
    QCoro::Task<void> retryDrafts(SessionKey key);
    void stopWaits();

    QList<QString> readingIds() const;
    void putReading(const OvraDocument &document);
    void stopPolling();
    QCoro::Task<void> pollOnce(SessionKey key);
    void giveUpPolling(const QList<QString> &ids);
    void cancelTimer(Clock::TimerId &timer);

    UploadQueueHost &host;
    QHash<QString, Flight> inFlight;
    QHash<QString, OvraDocument> sent;
    QList<OvraDocument> readingDocuments;
    QHash<QString, QString> refused; // draft id -> permanent code
    bool waitingFlag = false;
    bool passRunning = false;
    quint64 passToken = 0; // raised by every pass and by clearing the workspace
    quint64 lastFlightToken = 0;
    int retryCount = 0;
    Clock::TimerId slotTimer = 0;
    Clock::TimerId retryTimer = 0;
    std::optional<QString> queueKickedFor;
    Clock::TimerId pollTimer = 0;
    int pollAttempts = 0;
    std::optional<QDateTime> pollStarted;
    FiledCardTracker tracker;
};
