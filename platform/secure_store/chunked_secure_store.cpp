/*
 * Decides from the entry under a key whether the value is whole or in chunks: text that parses as
 * a header leads to the chunks it names, and other text is the value itself. The public operations
 * take a turn on one mutex and then run their Now counterparts, which call the inner store
 * directly and so must not be entered without that turn. A write looks at the previous entry
 * first, because its generation decides the new chunk keys and its count tells which old chunks to
 * remove.
 */
#include "platform/secure_store/chunked_secure_store.h"

#include <QCryptographicHash>
#include <QStringList>

namespace platform {

namespace {

// Starts every header. Whole values that begin with it are written in chunks as well, so a
// stored value is never mistaken for a header.
const QString headerMarker = QStringLiteral("\u0001vorlind-chunks\u0001");

// The header must fit into one entry however small the chunks are.
constexpr qsizetype smallestChunkBytes = 160;

// Joining the parts gives back exactly the input bytes. With maxBytes 1200 and a two-byte
// character at bytes 1199 and 1200, end moves back from 1200 to 1199 and the character opens the
// next part. A UTF-8 character has at most four bytes, so with the minimum chunk size a part is
// never empty and the loop advances.
QList<QByteArray> splitUtf8(const QByteArray &bytes, qsizetype maxBytes)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = std::min(start + maxBytes, bytes.size());
        // Never cut inside a character: back up over continuation bytes.
        while (end < bytes.size() && end > start && (uchar(bytes[end]) & 0xC0) == 0x80)
            --end;
        parts << bytes.mid(start, end - start);
        start = end;
    }
    return parts;
}

// The digest comes out as 64 hex characters, the length parseHeader insists on.
QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// The header declares owned before inner, so the pointer is already set when inner binds to what
// it holds; swapping those two members would break this.
ChunkedSecureStore::ChunkedSecureStore(std::unique_ptr<SecureStore> innerStore, qsizetype maxChunkBytes)
    : owned(std::move(innerStore)), inner(*owned), maxChunkBytes(std::max(maxChunkBytes, smallestChunkBytes))
{
}

// Here owned stays null, and the caller must keep innerStore alive as long as this object.
ChunkedSecureStore::ChunkedSecureStore(SecureStore &innerStore, qsizetype maxChunkBytes)
    : inner(innerStore), maxChunkBytes(std::max(maxChunkBytes, smallestChunkBytes))
{
}

// Key "session", generation 3 and index 0 give "session#chunk/3/0".
QString ChunkedSecureStore::chunkKey(const QString &key, quint64 generation, int index)
{
    return QStringLiteral("%1#chunk/%2/%3").arg(key).arg(generation).arg(index);
}

// Has three outcomes: std::nullopt for a plain value, a header, or an exception when the marker is
// there but the rest cannot be used. A read passes the exception on, while writing and removing
// catch it so that a damaged entry can still be replaced.
std::optional<ChunkedSecureStore::Header> ChunkedSecureStore::parseHeader(const QString &value)
{
    if (!value.startsWith(headerMarker))
        return std::nullopt;
    const QStringList fields = value.mid(headerMarker.size()).split(QLatin1Char(';'));
    if (fields.size() != 4 || fields[0] != QLatin1String("v1"))
        throw SecureStoreError("secure store: unknown chunk header");
    bool generationOk = false;
    bool countOk = false;
    Header header;
    header.generation = fields[1].toULongLong(&generationOk);
    header.count = fields[2].toInt(&countOk);
    header.sha256Hex = fields[3].toLatin1();
    // A count below 1 is refused because headers are written only for values that give at least
    // one part.
    if (!generationOk || !countOk || header.count < 1 || header.sha256Hex.size() != 64)
        throw SecureStoreError("secure store: malformed chunk header");
    return header;
}

QString ChunkedSecureStore::headerText(const Header &header)
{
    return headerMarker
           + QStringLiteral("v1;%1;%2;%3")
                 .arg(header.generation)
                 .arg(header.count)
                 .arg(QString::fromLatin1(header.sha256Hex));
}

QCoro::Task<std::optional<QString>> ChunkedSecureStore::read(QString key)
{
    // The guard lives in the coroutine's frame, so the turn lasts until the awaited work has
    // ended, also when it throws.
    const AsyncMutex::Guard turn = co_await turns.lock();
    co_return co_await readNow(std::move(key));
}

QCoro::Task<void> ChunkedSecureStore::write(QString key, QString value)
{
    const AsyncMutex::Guard turn = co_await turns.lock();
    co_await writeNow(std::move(key), std::move(value));
}

QCoro::Task<void> ChunkedSecureStore::remove(QString key)
{
    const AsyncMutex::Guard turn = co_await turns.lock();
    co_await removeNow(std::move(key));
}

QCoro::Task<std::optional<QString>> ChunkedSecureStore::readNow(QString key)
{
    const std::optional<QString> stored = co_await inner.read(key);
    if (!stored)
        co_return std::nullopt;
    const std::optional<Header> header = parseHeader(*stored);
    if (!header)
        co_return stored;
    QByteArray bytes;
    for (int i = 0; i < header->count; ++i) {
        const std::optional<QString> chunk = co_await inner.read(chunkKey(key, header->generation, i));
        if (!chunk)
            throw SecureStoreError("secure store: a chunk of the value is missing");
        // The cuts lie between characters, so a chunk turns into text and back without changing a
        // byte, and the checksum over the joined bytes still fits.
        bytes += chunk->toUtf8();
    }
    if (sha256Hex(bytes) != header->sha256Hex)
        throw SecureStoreError("secure store: the chunks do not match their header");
    co_return QString::fromUtf8(bytes);
}

QCoro::Task<void> ChunkedSecureStore::writeNow(QString key, QString value)
{
    std::optional<Header> previous;
    if (const std::optional<QString> stored = co_await inner.read(key)) {
        try {
            previous = parseHeader(*stored);
        } catch (const SecureStoreError &) {
            // An unreadable header is overwritten; its chunks cannot be found any more.
        }
    }

    const QByteArray bytes = value.toUtf8();
    // The limit counts UTF-8 bytes, not characters: at 1200, a value of exactly 1200 bytes is
    // still written whole.
    if (bytes.size() <= maxChunkBytes && !value.startsWith(headerMarker)) {
        co_await inner.write(key, value);
    } else {
        Header header;
        // After generation 4 the new chunks go under 5, so they do not overwrite those the current
        // header still names. Without a readable header the count starts at 1.
        header.generation = previous ? previous->generation + 1 : 1;
        const QList<QByteArray> parts = splitUtf8(bytes, maxChunkBytes);
        header.count = int(parts.size());
        header.sha256Hex = sha256Hex(bytes);
        for (int i = 0; i < header.count; ++i)
            co_await inner.write(chunkKey(key, header.generation, i), QString::fromUtf8(parts[i]));
        co_await inner.write(key, headerText(header));
    }

    // The new value is in place; what is left of the old one is only clutter.
    if (previous)
        co_await removeChunks(key, *previous, true);
}

QCoro::Task<void> ChunkedSecureStore::removeNow(QString key)
{
    std::optional<Header> previous;
    if (const std::optional<QString> stored = co_await inner.read(key)) {
        try {
            previous = parseHeader(*stored);
        } catch (const SecureStoreError &) {
            // an unreadable header names no chunks; the value is removed all the same
        }
    }
    // The header goes first: once it is gone the value reads as missing, whatever happens next.
    co_await inner.remove(key);
    // Unlike after a write, a failure here reaches the caller: parts of a value meant to be gone
    // are still stored.
    if (previous)
        co_await removeChunks(key, *previous, false);
}

// With ignoreErrors set, a chunk that cannot be removed is passed over and the next is tried;
// otherwise the first failure ends the loop.
QCoro::Task<void> ChunkedSecureStore::removeChunks(QString key, Header header, bool ignoreErrors)
{
    for (int i = 0; i < header.count; ++i) {
        try {
            co_await inner.remove(chunkKey(key, header.generation, i));
        } catch (const SecureStoreError &) {
            if (!ignoreErrors)
                throw;
        }
    }
}

} // namespace platform
