#include "uploads.h"

#include "app_controller.h"
#include "services/drafts/platform_draft_store.h"
#include "services/uploads/upload_queue.h"

// What the upload queue needs of its owner.
class Uploads::QueueHost final : public UploadQueueHost
{
public:
    explicit QueueHost(Uploads &uploads) : uploads(uploads), app(uploads.owner) {}

    std::optional<SessionKey> activeSession() const override { return app.activeSession(); }
    bool isDisposed() const override { return app.disposed; }
    VorlindBackend &uploadBackend() override { return *app.activeBackend; }
    PlatformDraftStore &uploadDraftStore() override { return *uploads.draftStorage; }
    Clock &uploadClock() override { return app.timeSource; }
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
        app.library().announce();
        uploads.announce();
        uploads.announceFiledCard();
    }
    bool deadlinesActive() const override { return app.deadlinesActive(); }
    void reportBackgroundError(std::exception_ptr error) override { app.reportBackground(std::move(error)); }

private:
    Uploads &uploads;
    AppController &app;
};

Uploads::Uploads(AppController &owner, std::unique_ptr<PlatformDraftStore> store)
    : owner(owner), draftStorage(std::move(store))
{
    host = std::make_unique<QueueHost>(*this);
    uploadQueue = std::make_unique<UploadQueue>(*host);
}

Uploads::~Uploads() = default;

void Uploads::announce()
{
    if (!owner.disposed)
        emit changed();
}

void Uploads::announceFiledCard()
{
    if (!owner.disposed)
        emit filedCardChanged();
}

QCoro::Task<std::optional<OvraDocument>> Uploads::import(CapturedFile file)
{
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
