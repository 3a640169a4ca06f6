/*
 * Holds one table of file formats and answers lookups by extension or MIME type from it. The sets
 * of upload and native types and the extension list are derived from the same table, so a new row
 * reaches them all. Table, sets and list are each built once, on first use, and handed out by
 * reference. The file name helpers split at the last dot and do not consult the table.
 */
#include "models/file_formats.h"

const QList<FileFormat> &FileFormats::formats()
{
    // A function-local static is initialised once even when several threads call at the same time,
    // and the returned reference stays valid while the program runs.
    static const QList<FileFormat> table = [] {
        using F = FileFamily;
        const auto none = std::optional<QString>();
        auto label = [](const char *text) { return std::optional<QString>(QString::fromLatin1(text)); };
        // Extensions must be lower case, because byExtension lowers its input before comparing.
        // The heic row has no MIME type, so it can be found by extension but not by type, and
        // uploadMimeTypes leaves it out.
        return QList<FileFormat>{
            {"pdf", {"pdf"}, "application/pdf", F::native, none},
            {"jpg", {"jpg", "jpeg"}, "image/jpeg", F::native, none},
            {"png", {"png"}, "image/png", F::native, none},
            {"docx",
             {"docx"},
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
             F::document,
             label("Word")},
            {"doc", {"doc"}, "application/msword", F::document, label("Word")},
            {"odt", {"odt"}, "application/vnd.oasis.opendocument.text", F::document, label("OpenDocument")},
            {"rtf", {"rtf"}, "application/rtf", F::document, label("RTF")},
            {"xlsx",
             {"xlsx"},
             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
             F::spreadsheet,
             label("Excel")},
            {"xls", {"xls"}, "application/vnd.ms-excel", F::spreadsheet, label("Excel")},
            {"ods",
             {"ods"},
             "application/vnd.oasis.opendocument.spreadsheet",
             F::spreadsheet,
             label("OpenDocument")},
            {"csv", {"csv"}, "text/csv", F::spreadsheet, label("CSV")},
            {"pptx",
             {"pptx"},
             "application/vnd.openxmlformats-officedocument.presentationml.presentation",
             F::presentation,
             label("PowerPoint")},
            {"ppt", {"ppt"}, "application/vnd.ms-powerpoint", F::presentation, label("PowerPoint")},
            {"odp",
             {"odp"},
             "application/vnd.oasis.opendocument.presentation",
             F::presentation,
             label("OpenDocument")},
            {"txt", {"txt"}, "text/plain", F::text, none},
            {"md", {"md", "markdown"}, "text/markdown", F::text, label("Markdown")},
            {"webp", {"webp"}, "image/webp", F::image, label("WebP")},
            {"tiff", {"tiff", "tif"}, "image/tiff", F::image, label("TIFF")},
            {"gif", {"gif"}, "image/gif", F::image, label("GIF")},
            {"heic", {"heic", "heif"}, QString(), F::image, label("HEIC")},
        };
    }();
    return table;
}

const QSet<QString> &FileFormats::macroExtensions()
{
    static const QSet<QString> set{"docm", "dotm", "xlsm", "xltm", "pptm", "potm", "ppsm", "sldm"};
    return set;
}

std::optional<FileFormat> FileFormats::byExtension(const QString &extension)
{
    if (extension.isEmpty())
        return std::nullopt;
    const QString lower = extension.toLower();
    for (const auto &format : formats()) {
        // All spellings of a format lead to the same row: "JPEG" is lowered to "jpeg" and finds
        // the jpg entry.
        if (format.extensions().contains(lower))
            return format;
    }
    return std::nullopt;
}

std::optional<FileFormat> FileFormats::byMime(const QString &mimeType)
{
    // Without this test an empty type would match the heic row, whose own type is empty.
    if (mimeType.isEmpty())
        return std::nullopt;
    for (const auto &format : formats()) {
        // The comparison is exact and case-sensitive, so a type with a parameter, such as
        // "text/csv; charset=utf-8", finds nothing.
        if (format.mimeType() == mimeType)
            return format;
    }
    return std::nullopt;
}

QString FileFormats::extensionOf(const QString &fileName)
{
    const auto dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return QString();
    // Only the part after the last dot counts: "brief.final.PDF" gives "pdf". A name ending in a
    // dot gives empty text, which byExtension answers with none.
    return fileName.mid(dot + 1).toLower();
}

QString FileFormats::stemOf(const QString &fileName)
{
    const auto dot = fileName.lastIndexOf(u'.');
    // A dot at position 0 is not treated as a separator, so ".pdf" stays whole and the stem of a
    // non-empty name is never empty. extensionOf still returns "pdf" for it.
    if (dot <= 0)
        return fileName;
    return fileName.left(dot);
}

const QSet<QString> &FileFormats::uploadMimeTypes()
{
    static const QSet<QString> set = [] {
        QSet<QString> types;
        for (const auto &format : formats()) {
            if (!format.mimeType().isEmpty())
                types.insert(format.mimeType());
        }
        return types;
    }();
    return set;
}

const QSet<QString> &FileFormats::nativeMimeTypes()
{
    static const QSet<QString> set = [] {
        QSet<QString> types;
        for (const auto &format : formats()) {
            // No test for an empty type is needed as long as each native row has one, as PDF, JPEG
            // and PNG do.
            if (format.family() == FileFamily::native)
                types.insert(format.mimeType());
        }
        return types;
    }();
    return set;
}

const QStringList &FileFormats::pickerExtensions()
{
    static const QStringList list = [] {
        QStringList extensions;
        // Adds every spelling in table order, so "jpg" and "jpeg" both appear, as do "heic" and
        // "heif" despite their missing MIME type.
        for (const auto &format : formats())
            extensions += format.extensions();
        return extensions;
    }();
    return list;
}
