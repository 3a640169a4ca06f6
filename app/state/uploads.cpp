/*
 * Connects the upload queue with the controller that owns it. Calls from outside are passed on to
 * the UploadQueue, which reaches the session, backend, clock and library through the nested
 * QueueHost. The waiting drafts are kept here in draftList, yet the queue reads and replaces them
 * through that host. Work that belongs to the controller, such as a reload, comes back from the
 * queue as signals wired in the constructor.
 */
#include "uploads.h"

#include "app_controller.h"
#include "services/drafts/platform_draft_store.h"
#include "services/uploads/upload_queue.h"

// What the upload queue needs of its owner.
class Uploads::QueueHost final : public UploadQueueHost
{
public:
    explicit QueueHost(Uploads &uploads) : uploads(uploads), app(uploads.owner) {}

    std::optional<SessionKey> activeSession() const override { return app.session().activeSession(); }
    bool isDisposed() const override { return app.isDisposed(); }
    VorlindBackend &uploadBackend() override { return app.backend(); }
    PlatformDraftStore &uploadDraftStore() override { return *uploads.draftStorage; }
    Clock &uploadClock() override { return app.clock(); }
    const QList<OvraDocument> &listedDocuments() const override { return app.library().documents(); }
    void dropListedDocument(const QString &documentId) override
    {
        app.library().removeIf(
            [&documentId](const OvraDocument &document) { return document.id == documentId; });
    }
    void setWaitingDrafts(QList<LocalDraft> drafts) override { uploads.draftList = std::move(drafts); }
    const QList<LocalDraft> &waitingDrafts() const override { return uploads.draftList; }
    void notifyChanged() override
    {
        // One queue change is told three times, synchronously: by the library, by changed() and by
        // filedCardChanged(). The drafts must therefore be stored through setWaitingDrafts()
        // before the queue calls this.
        app.library().announce();
        uploads.announce();
        uploads.announceFiledCard();
    }
    bool deadlinesActive() const override { return app.deadlinesActive(); }
    void reportBackgroundError(std::exception_ptr error) override { app.errorReporter()(std::move(error)); }

private:
    Uploads &uploads;
    AppController &app;
};

Uploads::Uploads(AppController &owner, std::unique_ptr<PlatformDraftStore> store)
    : owner(owner), draftStorage(std::move(store))
{
    // The queue is built on a reference to the host, so the host comes first. The members are
    // declared in the same order, which destroys the queue while the host, the drafts and the
    // store still exist.
    host = std::make_unique<QueueHost>(*this);
    uploadQueue = std::make_unique<UploadQueue>(*host);
    // The queue waits for the work it gets back, so these run directly.
    AppController *app = &owner;
    // The slot fills work->task before the emit returns; with a queued connection the queue would
    // find no task to wait for.
    connect(
        uploadQueue.get(), &UploadQueue::libraryReloadRequested, this,
        [app](UploadQueue::OwnerWork *work) { work->task = app->reload(); }, Qt::DirectConnection);
    connect(
        uploadQueue.get(), &UploadQueue::firstPageRequested, this,
        [app](SessionKey key, UploadQueue::OwnerWork *work) {
            work->task = app->library().load(std::move(key), false);
        },
        Qt::DirectConnection);
    connect(
        uploadQueue.get(), &UploadQueue::countRefreshRequested, this,
        [app](SessionKey key) { app->library().startCountRefresh(std::move(key)); }, Qt::DirectConnection);
}

// Defined here because QueueHost and UploadQueue are incomplete types in the header, and
// unique_ptr needs the whole type to delete it.
Uploads::~Uploads() = default;

void Uploads::announce()
{
    if (!owner.isDisposed())
        emit changed();
}

void Uploads::announceFiledCard()
{
    if (!owner.isDisposed())
        emit filedCardChanged();
}

QCoro::Task<std::optional<OvraDocument>> Uploads::import(CapturedFile file)
{
    // Not a coroutine itself: the queue's own task is handed out, and the file is moved into it.
    return uploadQueue->import(std::move(file));
}

QCoro::Task<void> Uploads::uploadDraft(LocalDraft draft)
{
    return uploadQueue->uploadDraft(std::move(draft));
}

QCoro::Task<void> Uploads::removeDraft(LocalDraft draft)
{
    return uploadQueue->removeDraft(std::move(draft));
}

void Uploads::kickQueue()
{
    uploadQueue->kickQueue();
}

void Uploads::dismissFiledCard()
{
    uploadQueue->dismissFiledCard();
}

bool Uploads::waitingForSlots() const
{
    return uploadQueue->waitingForSlots();
}

FiledCardTracker &Uploads::filedCards()
{
    return uploadQueue->filedCards();
}

const FiledCardTracker &Uploads::filedCards() const
{
    return uploadQueue->filedCards();
}

std::optional<FiledCard> Uploads::filedCard() const
{
    return uploadQueue->filedCard();
}

bool Uploads::isReading(const QString &documentId) const
{
    return uploadQueue->isReading(documentId);
}

QList<OvraDocument> Uploads::reading() const
{
    return uploadQueue->reading();
}

void Uploads::removeReading(const QString &documentId)
{
    uploadQueue->removeReading(documentId);
}

void Uploads::syncPolling(const SessionKey &key, bool listed)
{
    uploadQueue->syncPolling(key, listed);
}

void Uploads::resetPollSchedule()
{
    uploadQueue->resetPollSchedule();
}

bool Uploads::startQueueOnceFor(const QString &sessionId)
{
    return uploadQueue->startQueueOnceFor(sessionId);
}

void Uploads::clear()
{
    // Polling, slot wait, retries, in-flight, sent and reading uploads, and the filed cards.
    uploadQueue->clearWorkspace();
    // The drafts live in this class and not in the queue, so they have to be emptied separately.
    draftList.clear();
}

void Uploads::dispose()
{
    // Unlike clear(), this leaves draftList as it is.
    uploadQueue->dispose();
}
