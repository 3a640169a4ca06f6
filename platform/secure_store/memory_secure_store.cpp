/*
 * Keeps the entries in a hash and finishes without awaiting anything. The failure switches and the
 * size limit are checked before the hash is touched, so a refused call changes nothing.
 */
#include "platform/secure_store/memory_secure_store.h"

namespace platform {

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    if (failReads)
        throw SecureStoreError("secure store: read refused");
    auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    if (failWrites)
        throw SecureStoreError("secure store: write refused");
    // With a limit of 3, a text of two umlauts is refused, as it takes 4 bytes.
    if (maxValueBytes > 0 && value.toUtf8().size() > maxValueBytes)
        throw SecureStoreError("secure store: value too long");
    entries.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    if (failRemovals)
        throw SecureStoreError("secure store: remove refused");
    entries.remove(key);
    co_return;
}

} // namespace platform
