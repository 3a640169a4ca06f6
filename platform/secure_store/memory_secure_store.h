#pragma once

#include "platform/secure_store/secure_store.h"

#include <QHash>

namespace platform {

// A secure store in memory, for tests: it can refuse values over a size (as some system stores
// do) and be told to fail reads, writes or removals.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Values longer than this many UTF-8 bytes are refused with SecureStoreError (0: no limit).
    qsizetype maxValueBytes = 0;
    bool failReads = false;
    bool failWrites = false;
    bool failRemovals = false;

    QHash<QString, QString> entries;
};

} // namespace platform
