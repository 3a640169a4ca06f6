#include "services/backend/supabase_export_archive.h"

#include <zip.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace account_export {

namespace {

// Fixed headers of one entry (local header, central directory record) plus room for extra
// fields libzip may write; the name appears in both headers.
constexpr qint64 entryOverhead = 30 + 46 + 64;
constexpr qint64 archiveOverhead = 22 + 64;

// glibc keeps freed blocks of a few MiB in its heap once its threshold for mapping has grown;
// handing them back lets the archive grow into the memory its entries leave.
void returnFreedMemory(qint64 released)
{
#ifdef __GLIBC__
    if (released >= 1024 * 1024)
        malloc_trim(0);
#else
    Q_UNUSED(released);
#endif
}

// An entry's bytes as a libzip source. libzip reads a stored entry once, front to back, while
// it writes the archive; the bytes are released as soon as they have all been read.
struct EntrySource
{
    QByteArray bytes;
    qint64 size = 0;
    qint64 offset = 0;
    bool released = false;
    time_t modifiedAt = 0;
    zip_error_t error;
};

zip_int64_t entryCallback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *entry = static_cast<EntrySource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (entry->released) {
            // Read once only: the bytes are gone.
            ::zip_error_set(&entry->error, ZIP_ER_READ, EINVAL);
            return -1;
        }
        entry->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = std::min<qint64>(qint64(length), entry->size - entry->offset);
        if (n > 0)
            std::memcpy(data, entry->bytes.constData() + entry->offset, size_t(n));
        entry->offset += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        if (entry->offset >= entry->size) {
            entry->bytes = QByteArray();
            entry->released = true;
            returnFreedMemory(entry->size);
        }
        return 0;
    case ZIP_SOURCE_STAT: {
        // What ZIP_SOURCE_GET_ARGS does, through the loaded library.
        if (length < sizeof(zip_stat_t)) {
            ::zip_error_set(&entry->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto *stat = static_cast<zip_stat_t *>(data);
        ::zip_stat_init(stat);
        stat->size = zip_uint64_t(entry->size);
        stat->mtime = entry->modifiedAt;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return ::zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
        ::zip_error_fini(&entry->error);
        delete entry;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ::zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                ZIP_SOURCE_SUPPORTS, -1);
    default:
        ::zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

// Where libzip writes the archive: one buffer reserved up front for the whole archive, so that
// it never grows by copying.
struct ExportArchive::Output
{
    QByteArray data;
    qint64 position = 0; // write position
    qint64 readPosition = 0;
    qint64 expected = archiveOverhead;
    bool removed = false;
    zip_error_t error;

    Output() { ::zip_error_init(&error); }
    ~Output() { ::zip_error_fini(&error); }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<Output *>(state)->handle(data, length, command);
    }

    zip_int64_t handle(void *args, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_STAT:
            // Nothing there yet: libzip starts a new archive.
            ::zip_error_set(&error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_OPEN:
            readPosition = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const qint64 n = std::min<qint64>(qint64(length), data.size() - readPosition);
            if (n > 0)
                std::memcpy(args, data.constData() + readPosition, size_t(n));
            readPosition += std::max<qint64>(n, 0);
            return std::max<qint64>(n, 0);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = ::zip_source_seek_compute_offset(zip_uint64_t(readPosition),
                                                                    zip_uint64_t(data.size()), args, length,
                                                                    &error);
            if (to < 0)
                return -1;
            readPosition = to;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return readPosition;
        case ZIP_SOURCE_BEGIN_WRITE:
            data = QByteArray();
            data.reserve(expected);
            position = 0;
            removed = false;
            return 0;
        case ZIP_SOURCE_WRITE: {
            const qint64 end = position + qint64(length);
            if (end > data.size())
                data.resize(end);
            std::memcpy(data.data() + position, args, size_t(length));
            position = end;
            return zip_int64_t(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t to = ::zip_source_seek_compute_offset(zip_uint64_t(position),
                                                                    zip_uint64_t(data.size()), args, length,
                                                                    &error);
            if (to < 0)
                return -1;
            position = to;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return position;
        case ZIP_SOURCE_COMMIT_WRITE:
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            data = QByteArray();
            position = 0;
            return 0;
        case ZIP_SOURCE_REMOVE:
            data = QByteArray();
            removed = true;
            return 0;
        case ZIP_SOURCE_ERROR:
            return ::zip_error_to_data(&error, args, length);
        case ZIP_SOURCE_FREE:
            return 0; // owned by the archive object
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            ::zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

ExportArchive::ExportArchive(qint64 modifiedAt) : output(std::make_unique<Output>()), modifiedAt(modifiedAt)
{
    zip_error_t error;
    ::zip_error_init(&error);
    zip_source_t *target = ::zip_source_function_create(&Output::callback, output.get(), &error);
    if (target)
        archive = ::zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        if (target)
            ::zip_source_free(target);
        const std::string message = ::zip_error_strerror(&error);
        ::zip_error_fini(&error);
        throw std::runtime_error("zip: " + message);
    }
    ::zip_error_fini(&error);
}

ExportArchive::~ExportArchive()
{
    if (archive)
        ::zip_discard(archive);
}

void ExportArchive::add(const QString &name, QByteArray bytes)
{
    if (!archive)
        throw std::logic_error("zip: archive already finished");
    auto *entry = new EntrySource;
    entry->size = bytes.size();
    entry->bytes = std::move(bytes);
    entry->modifiedAt = time_t(modifiedAt);
    ::zip_error_init(&entry->error);
    zip_source_t *source = ::zip_source_function(archive, &entryCallback, entry);
    if (!source) {
        ::zip_error_fini(&entry->error);
        delete entry;
        throw std::runtime_error("zip: no source");
    }
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = ::zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        ::zip_source_free(source);
        throw std::runtime_error(std::string("zip: ") + ::zip_strerror(archive));
    }
    if (::zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) < 0)
        throw std::runtime_error(std::string("zip: ") + ::zip_strerror(archive));
    output->expected += entry->size + entryOverhead + 2 * utf8.size();
    content += entry->size;
    entryNames.append(name);
}

QByteArray ExportArchive::finish()
{
    if (!archive)
        throw std::logic_error("zip: archive already finished");
    if (::zip_close(archive) < 0) {
        const std::string message = ::zip_strerror(archive);
        ::zip_discard(archive);
        archive = nullptr;
        throw std::runtime_error("zip: " + message);
    }
    archive = nullptr;
    if (output->removed || output->data.isEmpty()) {
        // libzip writes nothing for an archive without entries: the end record alone.
        QByteArray empty(22, '\0');
        std::memcpy(empty.data(), "PK\x05\x06", 4);
        return empty;
    }
    return std::exchange(output->data, QByteArray());
}

} // namespace account_export
