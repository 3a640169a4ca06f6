#pragma once

#include "platform/async/async_mutex.h"
#include "platform/secure_store/secure_store.h"

#include <memory>

namespace platform {

// Holds values of any length in a store that limits the size of one value. A value that fits is
// written whole under its key; a longer one is written as numbered chunks under derived keys,
// and the key itself then holds a small header naming the chunks' generation, count and
// checksum. Chunks go first and the header last, so a write that is cut off leaves the previous
// value readable; the chunks of the previous value are removed after the header is replaced.
// Operations run one at a time, in the order they were started: two writes in flight would
// otherwise fill the same chunk keys.
class ChunkedSecureStore : public SecureStore
{
public:
    // The Windows credential store takes at most 2,560 bytes; 1,200 UTF-8 bytes stay below that
    // in UTF-8 and in UTF-16.
    static constexpr qsizetype defaultChunkBytes = 1200;

    explicit ChunkedSecureStore(std::unique_ptr<SecureStore> inner,
                                qsizetype maxChunkBytes = defaultChunkBytes);
    // Does not own inner.
    explicit ChunkedSecureStore(SecureStore &inner, qsizetype maxChunkBytes = defaultChunkBytes);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Key of chunk index of the given generation of the value under key.
    static QString chunkKey(const QString &key, quint64 generation, int index);

private:
    QCoro::Task<std::optional<QString>> readNow(QString key);
    QCoro::Task<void> writeNow(QString key, QString value);
    QCoro::Task<void> removeNow(QString key);

    struct Header
    {
        quint64 generation = 0;
        int count = 0;
        QByteArray sha256Hex;
    };
    static std::optional<Header> parseHeader(const QString &value);
    static QString headerText(const Header &header);
    QCoro::Task<void> removeChunks(QString key, Header header, bool ignoreErrors);

    std::unique_ptr<SecureStore> owned;
    SecureStore &inner;
    qsizetype maxChunkBytes;
    AsyncMutex turns; // one operation at a time, the others wait in order
};

} // namespace platform
