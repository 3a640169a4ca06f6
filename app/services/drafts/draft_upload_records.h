#pragma once

#include "services/backend/optional_backends.h"
#include "services/drafts/platform_draft_store.h"

// The backend's states of uploads in progress, kept beside their drafts: the upload queue sends
// each draft with its identifier as the idempotency key, and the draft's owner is the user.
class DraftUploadRecords final : public UploadStateKeeper
{
public:
    explicit DraftUploadRecords(PlatformDraftStore store) : store(std::move(store)) {}

    QCoro::Task<std::optional<QByteArray>> read(QString userId, QString key) override
    {
        return store.uploadRecord(std::move(userId), std::move(key));
    }
    QCoro::Task<void> write(QString userId, QString key, QByteArray record) override
    {
        return store.saveUploadRecord(std::move(userId), std::move(key), std::move(record));
    }
    QCoro::Task<void> remove(QString userId, QString key) override
    {
        return store.removeUploadRecord(std::move(userId), std::move(key));
    }

private:
    PlatformDraftStore store;
};
