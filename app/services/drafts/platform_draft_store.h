#pragma once

#include "platform/secure_store/secure_store.h"
#include "services/capture/captured_file.h"
#include "services/drafts/draft_store_exception.h"
#include "services/drafts/local_draft.h"
#include "models/upload_limits.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QFile;

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Throws DraftStoreException "invalid_owner" unless owner is 1 to 512 bytes in UTF-8.
void validateDraftOwner(const QString &owner);

// 16 secure random bytes as 32 lower-case hexadecimal digits.
QString newDraftId();

// Keeps every captured file on this device, encrypted per owner, until it has been uploaded.
// Drafts live in "offline-drafts-v1" under the given base directory, one folder per owner; each
// owner's AES-256 key lives in the secure store. Operations of all stores of the process run one
// at a time in the order they were called; across processes a file lock serialises them. Call
// from the UI thread; the blocking parts run on worker threads. Failures are DraftStoreException.
class PlatformDraftStore
{
public:
    static constexpr qsizetype maxOwnerBytes = 512;
    static constexpr qsizetype maxFileBytes = upload_limits::maxFileBytes;
    static constexpr qsizetype maxNameBytes = 1024;
    static constexpr int maxDraftsPerOwner = 25;
    static constexpr qint64 maxBytesPerOwner = 125'829'120;
    static constexpr qsizetype maxHeaderBytes = 8192;

    using BaseDirectory = std::function<QString()>;
    using Clock = std::function<Instant()>;

    // clock defaults to the system's time.
    PlatformDraftStore(BaseDirectory baseDirectory, std::shared_ptr<platform::SecureStore> secureStore,
                       Clock clock = {});

    // Keeps a copy of file (taken at once, before waiting for its turn).
    QCoro::Task<LocalDraft> save(QString owner, CapturedFile file);
    // Every draft of owner, newest first. Leftovers of interrupted saves are deleted.
    QCoro::Task<QList<LocalDraft>> list(QString owner);
    // Deletes the draft of that id, and its upload record, if there is one; an id of the wrong
    // form does nothing.
    QCoro::Task<void> remove(QString owner, QString id);

    // A small record beside a draft (what the server knows of its upload in progress), encrypted
    // under the owner's key like the draft, in a file of its own so that draft files keep their
    // form. Kept only while the draft exists: without the draft, or with an id of the wrong form,
    // saving does nothing. Reading answers none without a record; one that does not
    // authenticate is "draft_unreadable".
    static constexpr qsizetype maxUploadRecordBytes = 8192;
    QCoro::Task<void> saveUploadRecord(QString owner, QString id, QByteArray record);
    QCoro::Task<std::optional<QByteArray>> uploadRecord(QString owner, QString id);
    QCoro::Task<void> removeUploadRecord(QString owner, QString id);
    // Deletes all drafts of owner and then its key.
    QCoro::Task<void> clear(QString owner);

    // For the store's owner as it goes, for this store and all its copies: operations still
    // under way take no further step ("storage_unavailable"); a step already running finishes.
    void end();

    // Called on the writing thread once a draft's or an upload record's temporary file is
    // complete and synced, just before it is renamed into place. Lets a fault test stop a process
    // at that point.
    void setBeforeRenameHook(std::function<void(const QString &temporaryPath)> hook);
    // Called on the deleting thread just before a draft's files are deleted by remove(). Lets a
    // fault test stop a process between an upload's end and the removal of its draft.
    void setBeforeRemoveHook(std::function<void(const QString &id)> hook);
    // Replaces how a written temporary file (a draft's or an upload record's) is pushed to the
    // disk (syncFileToDisk), called on the writing thread before the rename. Lets a test watch
    // that the sync happens and when.
    void setFileSync(std::function<void(QFile &file)> sync);

private:
    // The clock's last reading at a save and the time that save was given.
    struct SaveTimes
    {
        std::optional<Instant> lastReading;
        Instant lastGiven;
    };
    struct Settings
    {
        BaseDirectory baseDirectory;
        std::shared_ptr<platform::SecureStore> secureStore;
        Clock clock;
        std::function<void(const QString &)> beforeRename;
        std::function<void(const QString &)> beforeRemove;
        std::function<void(QFile &)> syncFile;
        std::shared_ptr<SaveTimes> saveTimes = std::make_shared<SaveTimes>();
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };

    // The bodies work on their own copy of the settings, so they never touch this object.
    static QCoro::Task<LocalDraft> saveLocked(Settings settings, QString owner, CapturedFile file);
    static QCoro::Task<QList<LocalDraft>> listLocked(Settings settings, QString owner);
    static QCoro::Task<void> removeLocked(Settings settings, QString owner, QString id);
    static QCoro::Task<void> clearLocked(Settings settings, QString owner);
    static QCoro::Task<void> saveRecordLocked(Settings settings, QString owner, QString id,
                                              QByteArray record);
    static QCoro::Task<std::optional<QByteArray>> readRecordLocked(Settings settings, QString owner,
                                                                   QString id);

    Settings storeSettings;
};
