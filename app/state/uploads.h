#pragma once

#include "models/document.h"
#include "models/session_key.h"
#include "services/capture/captured_file.h"
#include "services/drafts/local_draft.h"
#include "services/uploads/filed_card.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <memory>
#include <optional>

class AppController;
class PlatformDraftStore;
class UploadQueue;

// This device's uploads: the queue that sends added files (and polls what the server is still
// reading), the drafts waiting on this device and the filed card of an upload the server filed.
// Owned by the AppController, whose session every step checks after each wait; changed() and
// filedCardChanged() are emitted synchronously, once the change is whole.
class Uploads : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool waitingForSlots READ waitingForSlots NOTIFY changed)

public:
    // The controller's own part; owner outlives it.
    Uploads(AppController &owner, std::unique_ptr<PlatformDraftStore> store);
    ~Uploads() override;

    // The document when it was uploaded now; none when it stays queued.
    QCoro::Task<std::optional<OvraDocument>> import(CapturedFile file);
    QCoro::Task<void> uploadDraft(LocalDraft draft);
    QCoro::Task<void> removeDraft(LocalDraft draft);
    // A queue pass for the active session (not awaited).
    void kickQueue();
    void dismissFiledCard();

    // The drafts of the signed-in user waiting on this device.
    const QList<LocalDraft> &drafts() const { return draftList; }
    bool waitingForSlots() const;
    FiledCardTracker &filedCards();
    const FiledCardTracker &filedCards() const;
    std::optional<FiledCard> filedCard() const;
    const UploadQueue &queue() const { return *uploadQueue; }
    // The device's drafts (a fault test stops the program inside the store).
    PlatformDraftStore &draftStore() const { return *draftStorage; }

    // What the library and the controller compose with the uploads.
    // The uploads of this device the server is still reading.
    bool isReading(const QString &documentId) const;
    QList<OvraDocument> reading() const;
    void removeReading(const QString &documentId);
    // Polls while a listed page shows uploads still being read.
    void syncPolling(const SessionKey &key, bool listed);
    // The next poll after the shortest delay again.
    void resetPollSchedule();
    // True once per session: the first time its drafts were found.
    bool startQueueOnceFor(const QString &sessionId);
    // The drafts of the signed-in user, as the store listed them.
    void setDrafts(QList<LocalDraft> drafts) { draftList = std::move(drafts); }
    // Everything of the last session: the queue's work, the drafts and the filed cards.
    void clear();
    // Stops the polling, the slot wait and the retries: no timer fires into a dead controller.
    void dispose();
    // Nothing once the controller is disposed.
    void announce();
    void announceFiledCard();

signals:
    // The queue and the drafts.
    void changed();
    void filedCardChanged();

private:
    class QueueHost;

    AppController &owner;
    std::unique_ptr<PlatformDraftStore> draftStorage;
    QList<LocalDraft> draftList;
    std::unique_ptr<QueueHost> host;
    std::unique_ptr<UploadQueue> uploadQueue;
};
