/*
 * Unpacks a zip archive held in memory into a list of names, bytes and compression methods, in
 * archive order.
 */
#include "support/zip_reader.h"

#include <QtGlobal>

#include <zip.h>

QList<ZipEntryRead> readZipArchive(const QByteArray &archive)
{
    QList<ZipEntryRead> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from it without freeing it.
    zip_source_t *source =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t *za = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!za) {
        // Only a successful open takes over the source; after a failure it is still ours to free.
        if (source)
            zip_source_free(source);
        qWarning("cannot open archive: %s", zip_error_strerror(&error));
        zip_error_fini(&error);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        // The buffer gets its unpacked size first, because zip_fread writes straight into it.
        ZipEntryRead entry{QString::fromUtf8(st.name), QByteArray(qsizetype(st.size), '\0'), st.comp_method};
        zip_file_t *file = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (file) {
            zip_fread(file, entry.bytes.data(), st.size);
            zip_fclose(file);
        }
        entries.append(entry);
    }
    zip_close(za);
    zip_error_fini(&error);
    return entries;
}
