/*
 * Writes a ZIP archive by hand, storing each entry uncompressed. An entry passed to add goes to
 * the target at once as a local header and its bytes, while its central directory record collects
 * in memory until finish writes the directory and the end record. The running count of written
 * bytes ties the two together, since it gives each entry's offset and the directory's own. Entries
 * must all be added before finish, after which add and finish throw std::logic_error.
 */
#include "services/backend/supabase_export_archive.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>

#include <zlib.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace account_export {

namespace {

constexpr qint64 zipLimit = std::numeric_limits<quint32>::max(); // without the ZIP64 extension
constexpr quint16 versionNeeded = 10; // stored entries
constexpr quint16 versionMadeBy = (3 << 8) | 63; // Unix, format 6.3
constexpr quint16 utf8Names = 1 << 11;
constexpr quint32 regularFileMode = 0100644u << 16;

// ZIP numbers are little-endian, so the bytes are split by hand and don't depend on the machine:
// 0x0102 goes out as 02 01.
void put16(QByteArray &out, quint16 value)
{
    const char bytes[2] = {char(value & 0xff), char(value >> 8)};
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char(value >> 24)};
    out.append(bytes, 4);
}

bool isAscii(const QByteArray &text)
{
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// Feeds zlib in pieces of at most 1 GiB because its length argument is a uInt, narrower than the
// qint64 size. Empty input skips the loop and yields 0.
quint32 crcOf(const QByteArray &bytes)
{
    uLong crc = ::crc32(0L, nullptr, 0);
    const auto *data = reinterpret_cast<const Bytef *>(bytes.constData());
    qint64 left = bytes.size();
    while (left > 0) {
        const uInt n = uInt(std::min<qint64>(left, 1 << 30));
        crc = ::crc32(crc, data, n);
        data += n;
        left -= n;
    }
    return quint32(crc);
}

} // namespace

// Delegates with no target, then points target at a buffer it owns. Moving the unique_ptr leaves
// the QBuffer where it is, so the raw pointer stays valid.
ExportArchive::ExportArchive(qint64 modifiedAt) : ExportArchive(modifiedAt, nullptr)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    target = buffer.get();
    ownTarget = std::move(buffer);
}

ExportArchive::ExportArchive(qint64 modifiedAt, QIODevice *target) : target(target)
{
    // Entry times are local, in the two-second steps of MS-DOS, as ZIP tools read them.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(modifiedAt).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    if (date.year() >= 1980) {
        // Seven bits of years since 1980, four of month, five of day: 2024-03-05 gives (44 << 9) |
        // (3 << 5) | 5 = 22629.
        dosDate = quint16(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
        dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    } else {
        dosDate = (1 << 5) | 1; // 1980-01-01
    }
}

// Defined here because the header only forward-declares QIODevice, and unique_ptr needs the
// complete type to delete it.
ExportArchive::~ExportArchive() = default;

void ExportArchive::write(const char *data, qint64 size)
{
    // A short write counts as a failure too. The count grows only after success, and it is
    // relative to the archive's start, not to the device's position.
    if (target->write(data, size) != size)
        throw std::runtime_error("zip: cannot write the archive: " + target->errorString().toStdString());
    written += size;
}

// All checks come before the first write, so a refused entry leaves the archive as it was.
void ExportArchive::add(const QString &name, QByteArray bytes)
{
    if (finished)
        throw std::logic_error("zip: archive already finished");
    const QByteArray utf8 = name.toUtf8();
    if (utf8.isEmpty() || utf8.size() > 0xffff)
        throw std::runtime_error("zip: invalid entry name");
    if (usedNames.contains(utf8))
        throw std::runtime_error("zip: entry already exists");
    // The fixed part of a local header is 30 bytes, followed by the name.
    const qint64 headerSize = 30 + utf8.size();
    if (written + headerSize + bytes.size() > zipLimit || entryNames.size() >= 0xffff)
        throw std::runtime_error("zip: archive too large");

    const quint32 crc = crcOf(bytes);
    const quint32 size = quint32(bytes.size());
    const quint16 flags = isAscii(utf8) ? 0 : utf8Names;
    // Taken before the header is written, as the directory must point at the header's first byte.
    const quint32 offset = quint32(written);

    QByteArray local;
    local.reserve(headerSize);
    put32(local, 0x04034b50);
    put16(local, versionNeeded);
    put16(local, flags);
    put16(local, 0); // stored
    put16(local, dosTime);
    put16(local, dosDate);
    put32(local, crc);
    // Compressed and uncompressed size are equal for a stored entry.
    put32(local, size);
    put32(local, size);
    put16(local, quint16(utf8.size()));
    put16(local, 0); // no extra field
    local.append(utf8);
    write(local.constData(), local.size());
    write(bytes.constData(), bytes.size());
    bytes = QByteArray(); // the entry's memory goes now, not at the end of the part

    // Reached only once header and bytes are written, so the directory lists no entry whose write
    // failed.
    put32(directory, 0x02014b50);
    put16(directory, versionMadeBy);
    put16(directory, versionNeeded);
    put16(directory, flags);
    put16(directory, 0);
    put16(directory, dosTime);
    put16(directory, dosDate);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, quint16(utf8.size()));
    put16(directory, 0); // extra field
    put16(directory, 0); // comment
    put16(directory, 0); // disk
    put16(directory, 0); // internal attributes
    put32(directory, regularFileMode);
    put32(directory, offset);
    directory.append(utf8);

    usedNames.insert(utf8);
    content += size;
    entryNames.append(name);
}

QByteArray ExportArchive::finish()
{
    if (finished)
        throw std::logic_error("zip: archive already finished");
    // Set before anything is written, so a finish that failed can't be repeated and append a
    // second directory.
    finished = true;
    // The end record takes 22 bytes; add doesn't count the directory, so the whole size is checked
    // here.
    if (written + directory.size() + 22 > zipLimit)
        throw std::runtime_error("zip: archive too large");
    const quint32 directoryOffset = quint32(written);
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0); // this disk
    put16(end, 0); // the directory's disk
    put16(end, quint16(entryNames.size()));
    put16(end, quint16(entryNames.size()));
    put32(end, quint32(directory.size()));
    put32(end, directoryOffset);
    put16(end, 0); // no comment
    write(directory.constData(), directory.size());
    write(end.constData(), end.size());
    directory = QByteArray();
    // Without an owned buffer the cast gives null and the answer is empty.
    if (auto *buffer = qobject_cast<QBuffer *>(ownTarget.get()))
        return std::exchange(buffer->buffer(), QByteArray());
    return QByteArray();
}

} // namespace account_export
