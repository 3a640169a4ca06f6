#include "services/uploads/upload_queue.h"

#include "services/backend/api_failure.h"

// First version: declarations only, the queue itself follows.
UploadQueue::UploadQueue(UploadQueueHost &host, QObject *parent) : QObject(parent), host(host) {}
UploadQueue::~UploadQueue() = default;
QCoro::Task<std::optional<OvraDocument>> UploadQueue::import(CapturedFile) { co_return std::nullopt; }
QCoro::Task<void> UploadQueue::uploadDraft(LocalDraft) { co_return; }
QCoro::Task<void> UploadQueue::removeDraft(LocalDraft) { co_return; }
void UploadQueue::kickQueue() {}
void UploadQueue::dismissFiledCard() {}
bool UploadQueue::isReading(const QString &) const { return false; }
void UploadQueue::removeReading(const QString &) {}
std::optional<QString> UploadQueue::refusedCode(const QString &) const { return std::nullopt; }
void UploadQueue::resetPollSchedule() {}
void UploadQueue::syncPolling(SessionKey, bool) {}
bool UploadQueue::startQueueOnceFor(const QString &) { return false; }
void UploadQueue::clearWorkspace() {}
void UploadQueue::dispose() {}
bool UploadQueue::isPermanentUploadCode(const QString &) { return false; }
