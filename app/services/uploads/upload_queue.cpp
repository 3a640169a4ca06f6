/*
 * Sends locally stored drafts to the server, retries them, and polls the uploads the server is
 * still processing. A single import or upload is followed by a pass over the drafts still waiting,
 * and both ways of sending share one flight per draft id. The session key travels through the
 * coroutines and is checked again after awaits, because the session can change meanwhile. Timers
 * for free slots, lost connections and status polls start the later work. Finished documents go to
 * the card tracker, and clearing the workspace drops what belongs to the old session.
 */
#include "services/uploads/upload_queue.h"

#include "platform/async/background_task.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/backend/vorlind_backend.h"
#include "services/drafts/draft_store_exception.h"
#include "services/drafts/platform_draft_store.h"

#include <QPointer>
#include <QSet>

#include <array>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds slotWait = 60s;
// Indexed by retryCount: the first lost connection waits 10 s, the fourth 80 s, the eighth 300 s,
// together 1210 s. A ninth in a row sets no timer; sending resumes when something else starts a
// pass.
constexpr std::array<std::chrono::milliseconds, 8> connectionRetryDelays{10s,  20s,  40s,  80s,
                                                                         160s, 300s, 300s, 300s};
constexpr qint64 pollGiveUpMs = 40LL * 60 * 1000;

const QString tooManyOpenUploads = QStringLiteral("too_many_open_uploads");

ApiFailure noSession()
{
    return ApiFailure::unauthorized(0);
}

} // namespace

UploadQueue::UploadQueue(UploadQueueHost &host, QObject *parent) : QObject(parent), host(host) {}

// Pending timers hold only a QPointer to the queue, so they do nothing once it is gone.
UploadQueue::~UploadQueue() = default;

bool UploadQueue::isPermanentUploadCode(const QString &code)
{
    // A draft refused with one of these codes is skipped by later passes, and import even deletes
    // it from the store. Adding a code here therefore ends the automatic retries for it.
    static const QSet<QString> codes{
        QStringLiteral("file_too_large"),
        QStringLiteral("unsupported_file"),
        QStringLiteral("unsupported_file_type"),
        QStringLiteral("macro_file"),
        QStringLiteral("protected_office"),
        QStringLiteral("heif_unsupported_here"),
        QStringLiteral("empty_file"),
        QStringLiteral("invalid_object"),
        QStringLiteral("invalid_mime"),
        QStringLiteral("invalid_name"),
        QStringLiteral("invalid_size"),
        QStringLiteral("invalid_sha256"),
    };
    return codes.contains(code);
}

SessionKey UploadQueue::requireSession() const
{
    std::optional<SessionKey> key = host.activeSession();
    if (!key)
        throw noSession();
    return *key;
}

void UploadQueue::requireCurrent(const SessionKey &key) const
{
    // Used by import until the draft is sent, where a changed session ends in the unauthorized
    // error. Later steps test isCurrent themselves and return quietly.
    if (!isCurrent(key))
        throw noSession();
}

void UploadQueue::notify()
{
    host.notifyChanged();
}

void UploadQueue::startDetached(QCoro::Task<void> work)
{
    UploadQueueHost *owner = &host;
    QPointer<UploadQueue> self(this);
    startInBackground(std::move(work), [self, owner](std::exception_ptr error) {
        // Without the queue its owner may be gone as well.
        if (self)
            owner->reportBackgroundError(std::move(error));
    });
}

void UploadQueue::startPass(SessionKey key)
{
    startDetached(retryDrafts(std::move(key)));
}

QCoro::Task<void> UploadQueue::reloadLibrary()
{
    // A receiver hands back its task through the pointer while the signal is being emitted, as
    // work lives in this coroutine. If none does, there is nothing to await.
    OwnerWork work;
    emit libraryReloadRequested(&work);
    if (work.task)
        co_await std::move(*work.task); // touches nothing of the queue afterwards
}

QCoro::Task<void> UploadQueue::loadFirstPage(SessionKey key)
{
    OwnerWork work;
    emit firstPageRequested(std::move(key), &work);
    if (work.task)
        co_await std::move(*work.task);
}

void UploadQueue::cancelTimer(Clock::TimerId &timer)
{
    // Zero means that no timer is pending, so cancelling twice does no harm. The timer callbacks
    // set their id to 0 first, to keep this true after firing.
    if (timer != 0) {
        host.uploadClock().cancelTimer(timer);
        timer = 0;
    }
}

// ---- Sending ----

QCoro::Task<std::optional<OvraDocument>> UploadQueue::import(CapturedFile file)
{
    const SessionKey key = requireSession();
    PlatformDraftStore &store = host.uploadDraftStore();

    // The file is stored as a draft before it is sent, so a failed upload can be repeated from the
    // store.
    QCoro::Task<LocalDraft> saving = forOwner(this, store.save(key.userId, std::move(file)));
    const LocalDraft draft = co_await std::move(saving);
    requireCurrent(key);

    QCoro::Task<QList<LocalDraft>> listing = forOwner(this, store.list(key.userId));
    QList<LocalDraft> drafts = co_await std::move(listing);
    requireCurrent(key);
    host.setWaitingDrafts(std::move(drafts));
    notify();
    // notify calls out to the host, which may change the session before it returns; hence the
    // second check.
    requireCurrent(key);

    std::optional<OvraDocument> document;
    std::optional<ApiFailure> failure;
    try {
        QCoro::Task<std::optional<OvraDocument>> sending = forOwner(this, sendDraft(key, draft));
        std::optional<OvraDocument> answer = co_await std::move(sending);
        document = std::move(answer);
    } catch (const ApiFailure &error) {
        failure = error;
    }

    if (failure) {
        // None means "kept for later" here: the draft stays stored, and sendDraftOnce has already
        // scheduled a retry if one of the delays was left.
        if (failure->code() == api_codes::connectionError)
            co_return std::nullopt;
        if (isPermanentUploadCode(failure->code())) {
            // The caller gets this error at once, so the draft is not kept as a refused one. Its
            // mark goes as well, since it would name a draft that is no longer stored.
            QCoro::Task<void> removing = forOwner(this, store.remove(key.userId, draft.id));
            co_await std::move(removing);
            refused.remove(draft.id);
        }
        QCoro::Task<void> refreshing = refreshDrafts(key);
        co_await std::move(refreshing);
        throw *failure;
    }

    if (!document || !isCurrent(key))
        co_return std::nullopt;
    // A successful send starts the retry delays again at 10 s.
    retryCount = 0;
    QCoro::Task<void> reloading = forOwner(this, reloadLibrary());
    co_await std::move(reloading);
    if (!isCurrent(key))
        co_return std::nullopt;
    if (!host.waitingDrafts().isEmpty())
        startPass(key);
    co_return document;
}

QCoro::Task<void> UploadQueue::uploadDraft(LocalDraft draft)
{
    const SessionKey key = requireSession();
    // A draft stored for another user must not go out under this session.
    if (draft.owner != key.userId)
        throw noSession();
    retryCount = 0;
    QCoro::Task<std::optional<OvraDocument>> sending = forOwner(this, sendDraft(key, draft));
    const std::optional<OvraDocument> document = co_await std::move(sending);
    if (!document || !isCurrent(key))
        co_return;
    retryCount = 0;
    QCoro::Task<void> reloading = forOwner(this, reloadLibrary());
    co_await std::move(reloading);
    if (!isCurrent(key))
        co_return;
    if (!host.waitingDrafts().isEmpty())
        startPass(key);
}

QCoro::Task<void> UploadQueue::removeDraft(LocalDraft draft)
{
    const std::optional<SessionKey> key = host.activeSession();
    // Unlike uploadDraft, a missing session or another user's draft ends quietly here, with
    // nothing removed.
    if (!key || draft.owner != key->userId)
        co_return;
    QCoro::Task<void> removing = forOwner(this, host.uploadDraftStore().remove(draft.owner, draft.id));
    co_await std::move(removing);
    refused.remove(draft.id);
    QCoro::Task<void> refreshing = refreshDrafts(*key);
    co_await std::move(refreshing);
}

QCoro::Task<std::optional<OvraDocument>> UploadQueue::sendDraft(SessionKey key, LocalDraft draft)
{
    // A second caller for the same draft waits for the running flight instead of starting another
    // upload.
    if (inFlight.contains(draft.id)) {
        const SharedOperation<std::optional<OvraDocument>> running = inFlight.value(draft.id).task;
        QCoro::Task<std::optional<OvraDocument>> joined = running.wait();
        const std::optional<OvraDocument> document = co_await std::move(joined);
        co_return document;
    }

    if (sent.contains(draft.id)) {
        // Accepted earlier in this session: only the stored copy is left to remove.
        const OvraDocument accepted = sent.value(draft.id);
        QCoro::Task<void> removing = forOwner(this, host.uploadDraftStore().remove(key.userId, draft.id));
        co_await std::move(removing);
        QCoro::Task<void> refreshing = forOwner(this, refreshDrafts(key));
        co_await std::move(refreshing);
        if (!isCurrent(key))
            co_return std::nullopt;
        co_return accepted;
    }

    // Tells flights of the same draft id apart. After clearWorkspace an old flight may end while a
    // new one runs under that id; the token keeps it from removing the new entry.
    const quint64 token = ++lastFlightToken;
    const QString id = draft.id;
    SharedOperation<std::optional<OvraDocument>> running =
        SharedOperation<std::optional<OvraDocument>>::start(sendFlight(key, std::move(draft), token));
    // A flight that ended inside start has already run its own cleanup. Inserting it now would
    // leave an entry that blocks the draft in later passes.
    if (!running.isDone())
        inFlight.insert(id, Flight{token, running});
    QCoro::Task<std::optional<OvraDocument>> result = running.wait();
    const std::optional<OvraDocument> document = co_await std::move(result);
    co_return document;
}

QCoro::Task<std::optional<OvraDocument>> UploadQueue::sendFlight(SessionKey key, LocalDraft draft,
                                                                 quint64 token)
{
    const QString id = draft.id;
    std::exception_ptr error;
    std::optional<OvraDocument> document;
    try {
        QCoro::Task<std::optional<OvraDocument>> sending =
            forOwner(this, sendDraftOnce(std::move(key), std::move(draft)));
        std::optional<OvraDocument> answer = co_await std::move(sending);
        document = std::move(answer);
    } catch (const OwnerGone &) {
        // The queue no longer exists at this point, so the cleanup below must not run: it touches
        // inFlight, a member.
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    // Done after failures too, and before the rethrow, so that the next attempt starts a new
    // flight instead of joining a finished one.
    auto found = inFlight.constFind(id);
    if (found != inFlight.constEnd() && found->token == token)
        inFlight.remove(id);
    if (error)
        std::rethrow_exception(error);
    co_return document;
}

QCoro::Task<std::optional<OvraDocument>> UploadQueue::sendDraftOnce(SessionKey key, LocalDraft draft)
{
    VorlindBackend &backend = host.uploadBackend();

    std::optional<OvraDocument> answer;
    std::optional<ApiFailure> failure;
    try {
        // The draft id as idempotency key makes a repeated send of the same draft safe.
        const std::optional<QString> sessionToken = key.sessionId;
        QCoro::Task<OvraDocument> uploading =
            forOwner(this, backend.uploadDocument(draft.file, draft.id, sessionToken));
        OvraDocument accepted = co_await std::move(uploading);
        answer = std::move(accepted);
    } catch (const ApiFailure &error) {
        failure = error;
    }

    if (failure) {
        // After a session change only the caller hears of the error; the new session gets no timer
        // and no refusal mark from it.
        if (!isCurrent(key))
            throw *failure;
        const QString &code = failure->code();
        if (code == tooManyOpenUploads) {
            // Having no free slot is a wait, not a failure: the draft stays stored and the caller
            // gets none.
            waitForSlots(key);
            co_return std::nullopt;
        }
        if (code == api_codes::connectionError)
            scheduleConnectionRetry(key);
        else if (isPermanentUploadCode(code)) {
            // Set before notify, so that refusedCode already answers when the host reacts.
            refused.insert(draft.id, code);
            notify();
        }
        throw *failure;
    }

    // Recorded before the stored copy is removed. If that removal throws, the next sendDraft finds
    // the entry and only repeats the removal, without another upload.
    if (isCurrent(key))
        sent.insert(draft.id, *answer);
    refused.remove(draft.id);
    QCoro::Task<void> removing = forOwner(this, host.uploadDraftStore().remove(key.userId, draft.id));
    co_await std::move(removing);
    if (!isCurrent(key))
        co_return std::nullopt;
    // A document still being processed is polled in any case, but it gets a filed card only if the
    // host has deadlines active now. One that is already finished is neither polled nor tracked.
    if (answer->isProcessing()) {
        putReading(*answer);
        if (host.deadlinesActive())
            tracker.noteUpload(answer->id);
    }
    QCoro::Task<void> refreshing = refreshDrafts(key);
    co_await std::move(refreshing);
    const std::optional<OvraDocument> result = answer;
    co_return result;
}

QCoro::Task<void> UploadQueue::refreshDrafts(SessionKey key)
{
    if (!isCurrent(key))
        co_return;
    QCoro::Task<QList<LocalDraft>> listing = forOwner(this, host.uploadDraftStore().list(key.userId));
    QList<LocalDraft> drafts = co_await std::move(listing);
    if (!isCurrent(key))
        co_return;
    host.setWaitingDrafts(std::move(drafts));
    notify();
}

// ---- Waits and retries ----

void UploadQueue::waitForSlots(const SessionKey &key)
{
    // Stays set until a pass runs out of drafts or fails, or the waits are stopped. pollOnce reads
    // it to start a pass as soon as a document is finished, ahead of the 60 s timer.
    waitingFlag = true;
    cancelTimer(slotTimer);
    slotTimer = host.uploadClock().startTimer(slotWait, this, [this, key] {
        slotTimer = 0;
        startPass(key);
    });
    // Finishing uploads free slots: follow them meanwhile.
    syncPolling(key, false);
    notify();
}

void UploadQueue::scheduleConnectionRetry(const SessionKey &key)
{
    if (!isCurrent(key) || retryCount >= int(connectionRetryDelays.size()))
        return;
    cancelTimer(retryTimer);
    const std::chrono::milliseconds delay = connectionRetryDelays[std::size_t(retryCount)];
    ++retryCount;
    retryTimer = host.uploadClock().startTimer(delay, this, [this, key] {
        retryTimer = 0;
        startPass(key);
    });
}

QCoro::Task<void> UploadQueue::retryDrafts(SessionKey key)
{
    // A start during a running pass is dropped. Nothing is lost by that, as the running pass lists
    // the store again in each round and finds new drafts itself.
    if (passRunning || !isCurrent(key))
        co_return;
    const quint64 token = ++passToken;
    passRunning = true;
    // This pass does the work both timers were set for; left running, they would start another
    // one.
    cancelTimer(slotTimer);
    cancelTimer(retryTimer);
    QSet<QString> attempted;
    bool sentAny = false;
    bool endedByApiFailure = false;
    bool endedByStore = false;
    std::exception_ptr otherError;

    try {
        // Each round sends at most one draft and then lists again, because drafts can come and go
        // during an upload. The attempted set makes the loop end even when a draft stays stored.
        for (;;) {
            QCoro::Task<QList<LocalDraft>> listing = forOwner(this, host.uploadDraftStore().list(key.userId));
            const QList<LocalDraft> drafts = co_await std::move(listing);
            if (!isCurrent(key))
                break;

            // Refusals of drafts that are gone are forgotten.
            QSet<QString> listed;
            for (const LocalDraft &draft : drafts)
                listed.insert(draft.id);
            for (auto it = refused.begin(); it != refused.end();)
                it = listed.contains(it.key()) ? std::next(it) : refused.erase(it);

            // Newest first, as the store lists them.
            const LocalDraft *next = nullptr;
            for (const LocalDraft &draft : drafts) {
                // Drafts in flight already have a sender, sent ones were accepted in this session,
                // and refused ones would fail again.
                if (!attempted.contains(draft.id) && !inFlight.contains(draft.id) && !sent.contains(draft.id)
                    && !refused.contains(draft.id)) {
                    next = &draft;
                    break;
                }
            }
            if (!next) {
                waitingFlag = false;
                break;
            }
            const LocalDraft draft = *next;
            attempted.insert(draft.id);

            std::optional<OvraDocument> document;
            bool refusedNow = false;
            try {
                QCoro::Task<std::optional<OvraDocument>> sending = forOwner(this, sendDraft(key, draft));
                std::optional<OvraDocument> answer = co_await std::move(sending);
                document = std::move(answer);
            } catch (const ApiFailure &error) {
                // A permanent refusal concerns this one file, so the pass goes on to the next
                // draft. Other errors, such as a lost connection, end the pass.
                if (!isPermanentUploadCode(error.code()))
                    throw;
                refusedNow = true; // stays stored and listed; marked refused
            }
            if (refusedNow)
                continue;
            if (!document)
                break; // a slot wait or a session change
            retryCount = 0;
            sentAny = true;
        }
    } catch (const OwnerGone &) {
        // Has to stay ahead of the catch-all, because the code after the try block uses members
        // that are gone with the queue.
        throw;
    } catch (const ApiFailure &) {
        // Ends the pass without reporting an error; what the failure calls for, such as a retry
        // timer, was arranged in sendDraftOnce.
        endedByApiFailure = true;
    } catch (const DraftStoreException &) {
        endedByStore = true;
    } catch (...) {
        otherError = std::current_exception();
    }

    // After a workspace clear the flags belong to the new session.
    const bool ownsFlags = passToken == token;
    if (ownsFlags && ((endedByApiFailure && isCurrent(key)) || endedByStore))
        waitingFlag = false;
    if (ownsFlags)
        passRunning = false;
    if (isCurrent(key)) {
        notify();
        // One reload covers the whole pass, however many drafts went out, and the pass does not
        // wait for it.
        if (sentAny)
            startDetached(reloadLibrary());
    }
    if (otherError)
        std::rethrow_exception(otherError);
}

void UploadQueue::kickQueue()
{
    const std::optional<SessionKey> key = host.activeSession();
    if (!key)
        return;
    // An explicit start gets the full row of retry delays again, even after all eight were used
    // up.
    retryCount = 0;
    startPass(*key);
}

void UploadQueue::stopWaits()
{
    cancelTimer(slotTimer);
    cancelTimer(retryTimer);
    retryCount = 0;
    // Lets startQueueOnceFor answer true again for the same session.
    queueKickedFor.reset();
    waitingFlag = false;
}

bool UploadQueue::startQueueOnceFor(const QString &sessionId)
{
    // Only the latest id is remembered: calls with A, A, B, A answer true, false, true, true.
    if (queueKickedFor == sessionId)
        return false;
    queueKickedFor = sessionId;
    return true;
}

std::optional<QString> UploadQueue::refusedCode(const QString &draftId) const
{
    auto found = refused.constFind(draftId);
    if (found == refused.constEnd())
        return std::nullopt;
    return *found;
}

void UploadQueue::clearWorkspace()
{
    stopPolling();
    stopWaits();
    // This forgets the flights but does not stop them. They run on, and their results are dropped
    // by the session checks.
    inFlight.clear();
    sent.clear();
    readingDocuments.clear();
    refused.clear();
    tracker.clear();
    // A pass of the old session ends at its next step; a new session may start its own.
    passRunning = false;
    // Goes together with resetting passRunning: without a new token, the old pass would clear the
    // flag of a pass started since.
    ++passToken;
}

void UploadQueue::dispose()
{
    // Stops the timers only; drafts in flight, cards and reading documents stay, unlike in
    // clearWorkspace.
    stopPolling();
    cancelTimer(slotTimer);
    cancelTimer(retryTimer);
}

void UploadQueue::dismissFiledCard()
{
    tracker.dismiss();
    notify();
}

// ---- Status polling ----

bool UploadQueue::isReading(const QString &documentId) const
{
    for (const OvraDocument &document : readingDocuments)
        if (document.id == documentId)
            return true;
    return false;
}

void UploadQueue::removeReading(const QString &documentId)
{
    readingDocuments.removeIf([&](const OvraDocument &document) { return document.id == documentId; });
}

void UploadQueue::putReading(const OvraDocument &document)
{
    // Replaces in place, which keeps one entry per id and the order of polling.
    for (OvraDocument &entry : readingDocuments) {
        if (entry.id == document.id) {
            entry = document;
            return;
        }
    }
    readingDocuments.append(document);
}

QList<QString> UploadQueue::readingIds() const
{
    // Own uploads come first, then documents the host lists as processing, each id once: reading
    // a, b and listed b, c give a, b, c.
    QList<QString> ids;
    QSet<QString> seen;
    for (const OvraDocument &document : readingDocuments)
        if (!seen.contains(document.id)) {
            seen.insert(document.id);
            ids.append(document.id);
        }
    for (const OvraDocument &document : host.listedDocuments())
        if (document.isProcessing() && !seen.contains(document.id)) {
            seen.insert(document.id);
            ids.append(document.id);
        }
    return ids;
}

void UploadQueue::stopPolling()
{
    cancelTimer(pollTimer);
    pollAttempts = 0;
    pollStarted.reset();
}

void UploadQueue::resetPollSchedule()
{
    // The timer goes too, so the schedule really starts again at its shortest delay.
    cancelTimer(pollTimer);
    pollAttempts = 0;
    pollStarted.reset();
}

void UploadQueue::syncPolling(SessionKey key, bool listed)
{
    if (!isCurrent(key))
        return;
    const QList<QString> ids = readingIds();
    if (ids.isEmpty()) {
        stopPolling();
        return;
    }
    bool dueNow = false;
    // The list can show a tracked upload as finished before a poll has seen it. Its card is made
    // only in onPolled, so a poll is then due at once.
    if (listed) {
        for (const OvraDocument &document : host.listedDocuments())
            if (!document.isProcessing() && tracker.tracks(document.id)) {
                dueNow = true;
                break;
            }
    }
    if (pollTimer != 0 && !dueNow)
        return; // the schedule keeps its pace

    Clock &clock = host.uploadClock();
    const QDateTime now = clock.now();
    if (!pollStarted)
        pollStarted = now;
    // pollStarted is kept on giving up, so later calls give up again until stopPolling or
    // resetPollSchedule clears it.
    if (pollStarted->msecsTo(now) > pollGiveUpMs) {
        cancelTimer(pollTimer);
        giveUpPolling(ids);
        return;
    }

    cancelTimer(pollTimer);
    std::chrono::milliseconds delay{0};
    if (!dueNow) {
        // An immediate poll takes no step of the schedule; the others wait 2, 3, 5 s and so on up
        // to 30 s.
        delay = statusPollDelay(pollAttempts);
        ++pollAttempts;
    }
    pollTimer = clock.startTimer(delay, this, [this, key] { startDetached(pollOnce(key)); });
}

QCoro::Task<void> UploadQueue::pollOnce(SessionKey key)
{
    // The timer has fired. Left non-zero, it would make syncPolling believe that a poll is still
    // pending and set no new one.
    pollTimer = 0;
    if (!isCurrent(key))
        co_return;
    VorlindBackend &backend = host.uploadBackend();
    bool changed = false;

    // A copy taken up front, because the loop changes readingDocuments and the host's list while
    // it runs.
    const QList<QString> ids = readingIds();
    for (const QString &id : ids) {
        std::optional<OvraDocument> document;
        std::optional<ApiFailure> failure;
        try {
            const std::optional<QString> sessionToken = key.sessionId;
            QCoro::Task<OvraDocument> reading = forOwner(this, backend.readDocument(id, sessionToken));
            OvraDocument polled = co_await std::move(reading);
            document = std::move(polled);
        } catch (const ApiFailure &error) {
            failure = error;
        }
        if (!isCurrent(key))
            co_return;

        if (failure) {
            // The server no longer has the document, so it leaves the reading list, the tracker
            // with its cards, and the host's list.
            if (failure->code() == api_codes::documentNotFound) {
                removeReading(id);
                tracker.forget(id);
                host.dropListedDocument(id);
                changed = true;
            } else if (failure->code() == api_codes::unauthorized) {
                // The remaining ids would be asked with the same session, so the round ends here.
                // Polling rests until syncPolling is called again.
                co_return; // no new timer
            }
            // After other errors, such as a lost connection, the document stays in the list and
            // the next poll asks for it again.
            continue;
        }

        if (tracker.onPolled(*document) && !host.isDisposed())
            notify();
        if (!document->isProcessing()) {
            removeReading(id);
            changed = true;
        } else if (isReading(id)) {
            // Only refreshes an entry that is already held; a document known just from the host's
            // list is not added.
            putReading(*document);
        }
    }

    if (changed) {
        emit countRefreshRequested(key);
        // Brings the polling up to date itself.
        QCoro::Task<void> loading = forOwner(this, loadFirstPage(key));
        co_await std::move(loading);
        // A finished document may have freed a slot, so waiting drafts are tried now.
        if (waitingFlag)
            startPass(key);
    } else {
        // Nothing finished, so the next poll is set with the next delay of the schedule.
        syncPolling(key, false);
    }
}

void UploadQueue::giveUpPolling(const QList<QString> &ids)
{
    bool forgotAny = false;
    // Ends the tracking only. The documents stay in readingDocuments, so isReading still answers
    // true for those held there.
    for (const QString &id : ids) {
        if (tracker.tracks(id)) {
            tracker.forget(id);
            forgotAny = true;
        }
    }
    if (forgotAny)
        notify();
}
