/*
 * Decides a file's format, or an error code, from its bytes and, where these cannot tell formats
 * apart, from the extension of its name. recognize() runs the tests in order: macro extension, ZIP
 * signature, encrypted compound file, then the other signatures and plain text. A ZIP file is
 * settled by its directory and manifest and does not reach the later tests. Formats are handed out
 * as rows of FileFormats::formats(), so the Row numbers must stay in step with that table.
 */
#include "services/capture/file_recognition.h"

#include "services/capture/byte_view.h"
#include "services/capture/office_checks.h"
#include "services/capture/zip_directory.h"

namespace {

// Row numbers of the table (1-based, as the table is ordered).
enum Row {
    pdf = 1,
    jpg,
    png,
    docx,
    doc,
    odt,
    rtf,
    xlsx,
    xls,
    ods,
    csv,
    pptx,
    ppt,
    odp,
    txt,
    md,
    webp,
    tiff,
    gif,
    heic
};

const FileFormat &row(Row r)
{
    // The list counts from 0, so pdf is element 0 and heic, row 20, is element 19.
    return FileFormats::formats()[int(r) - 1];
}

const uint8_t zipSignature[] = {0x50, 0x4B, 0x03, 0x04};
const uint8_t compoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool isMacroPart(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    // The two file names are compared without regard to case and at any depth, so
    // word/vbaProject.bin matches; the three folder names must match exactly at the start.
    return lower.endsWith("vbaproject.bin") || lower.endsWith("vbadata.xml") || name.startsWith("Basic/")
           || name.startsWith("Scripts/") || name.startsWith("Dialogs/");
}

Recognition zipFormat(ByteView data)
{
    const auto entries = readZipDirectory(data);
    if (!entries || entries->empty())
        return Recognition::neither();
    // Runs before a format is chosen, so a macro part decides the answer for Office Open XML and
    // OpenDocument files alike.
    for (const auto &entry : *entries) {
        if (isMacroPart(entry.name))
            return Recognition::ofError(QStringLiteral("macro_file"));
    }
    auto find = [&](const char *name) -> const ZipEntry * {
        for (const auto &entry : *entries) {
            if (entry.name == name)
                return &entry;
        }
        return nullptr;
    };
    const ZipEntry *manifest = find("[Content_Types].xml");
    // Without this manifest the file can only be OpenDocument, which is told by its declared MIME
    // type instead of its part names.
    if (!manifest) {
        const auto mime = odfMimetype(data);
        if (!mime)
            return Recognition::neither();
        if (*mime == u"application/vnd.oasis.opendocument.text")
            return Recognition::of(row(odt));
        if (*mime == u"application/vnd.oasis.opendocument.spreadsheet")
            return Recognition::of(row(ods));
        if (*mime == u"application/vnd.oasis.opendocument.presentation")
            return Recognition::of(row(odp));
        return Recognition::neither();
    }
    const auto macro = macroEnabledManifest(data, manifest->recordOffset);
    // A manifest that cannot be read leaves open whether macros are declared, so no format is
    // given even if the expected parts are there.
    if (!macro)
        return Recognition::neither();
    if (*macro)
        return Recognition::ofError(QStringLiteral("macro_file"));
    if (find("word/document.xml"))
        return Recognition::of(row(docx));
    if (find("xl/workbook.xml"))
        return Recognition::of(row(xlsx));
    if (find("ppt/presentation.xml"))
        return Recognition::of(row(pptx));
    return Recognition::neither();
}

std::optional<FileFormat> otherFormat(ByteView data, const QString &extension)
{
    if (data.size() < 1)
        return std::nullopt;
    static const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF};
    static const uint8_t pngStart[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t tiffLittle[] = {0x49, 0x49, 0x2A, 0x00};
    static const uint8_t tiffBig[] = {0x4D, 0x4D, 0x00, 0x2A};
    if (data.startsWith("%PDF-"))
        return row(pdf);
    if (data.matches(0, jpegStart, 3))
        return row(jpg);
    if (data.matches(0, pngStart, 8))
        return row(png);
    if (data.size() >= 12 && data.startsWith("RIFF") && data.matches(8, "WEBP"))
        return row(webp);
    if (data.startsWith("GIF8") && (data.matches(4, "9a") || data.matches(4, "7a")))
        return row(gif);
    if (data.matches(0, tiffLittle, 4) || data.matches(0, tiffBig, 4))
        return row(tiff);
    if (FileRecognition::isHeif(data.view()))
        return row(heic);
    // The signature is the same for all three legacy formats, so the extension decides. With
    // another extension the search ends here and the text test is not tried.
    if (data.matches(0, compoundSignature, 8)) {
        if (extension == u"doc")
            return row(doc);
        if (extension == u"xls")
            return row(xls);
        if (extension == u"ppt")
            return row(ppt);
        return std::nullopt;
    }
    int64_t skip = 0;
    // Up to 16 line breaks or spaces may stand before the RTF mark; with 17 the match fails.
    while (skip < 16 && skip < data.size()) {
        const uint8_t b = data.data()[skip];
        if (b != '\n' && b != '\r' && b != ' ')
            break;
        ++skip;
    }
    if (data.matches(skip, "{\\rtf"))
        return row(rtf);
    // Text has no signature, so it is accepted only under one of these extensions; text under
    // another name stays unrecognized.
    if (FileRecognition::looksLikeText(data.view())) {
        if (extension == u"csv")
            return row(csv);
        if (extension == u"txt")
            return row(txt);
        if (extension == u"md" || extension == u"markdown")
            return row(md);
    }
    return std::nullopt;
}

} // namespace

const QSet<QString> &FileRecognition::heifBrands()
{
    static const QSet<QString> set{"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs"};
    return set;
}

Recognition FileRecognition::recognize(QByteArrayView bytes, const QString &fileName)
{
    const ByteView data(bytes);
    const QString extension = FileFormats::extensionOf(fileName);
    if (FileFormats::macroExtensions().contains(extension))
        return Recognition::ofError(QStringLiteral("macro_file"));
    if (data.matches(0, zipSignature, 4))
        return zipFormat(data);
    // Must come before otherFormat(): an encrypted .docx is a compound file, not a ZIP, and would
    // otherwise end as unrecognized, while an encrypted .doc would pass as a plain one.
    if (data.matches(0, compoundSignature, 8) && isEncryptedOfficeContainer(data))
        return Recognition::ofError(QStringLiteral("protected_office"));
    if (auto format = otherFormat(data, extension))
        return Recognition::of(*format);
    return Recognition::neither();
}

bool FileRecognition::looksLikeText(QByteArrayView bytes)
{
    const ByteView data(bytes);
    static const uint8_t utf16Little[] = {0xFF, 0xFE};
    static const uint8_t utf16Big[] = {0xFE, 0xFF};
    // UTF-16 text usually contains zero bytes, which the loop below rejects, so its byte order
    // mark has to be tested first.
    if (data.matches(0, utf16Little, 2) || data.matches(0, utf16Big, 2))
        return true;
    const int64_t examined = std::min<int64_t>(data.size(), 8192);
    if (examined == 0)
        return false;
    int64_t controls = 0;
    for (int64_t i = 0; i < examined; ++i) {
        const uint8_t b = data.data()[i];
        if (b == 0)
            return false;
        // Bytes 9 to 13, such as tab and line breaks, and 27 (escape) do not count as controls,
        // nor do bytes from 127 up, so UTF-8 and 8-bit text pass.
        if ((b >= 1 && b <= 8) || (b >= 14 && b <= 31 && b != 27))
            ++controls;
    }
    // A full sample of 8192 bytes may hold 81 controls, but not 82; in a file of under 100 bytes a
    // single one is too many.
    return double(controls) / double(examined) <= 0.01;
}

bool FileRecognition::isHeif(QByteArrayView bytes)
{
    const ByteView data(bytes);
    if (data.size() < 16 || !data.matches(4, "ftyp"))
        return false;
    const auto boxSize = data.u32be(0);
    // brandAt() reads without a check of its own, so this upper bound is what keeps the loop below
    // inside the data.
    if (!boxSize || *boxSize < 16 || int64_t(*boxSize) > data.size())
        return false;
    auto brandAt = [&](int64_t offset) {
        return QString::fromLatin1(reinterpret_cast<const char *>(data.data() + offset), 4);
    };
    if (heifBrands().contains(brandAt(8)))
        return true;
    // Further brands start at 16, after the main brand at 8 and a four-byte version at 12. A box
    // of 24 bytes thus has two more, at 16 and 20.
    for (int64_t offset = 16; offset + 4 <= int64_t(*boxSize); offset += 4) {
        if (heifBrands().contains(brandAt(offset)))
            return true;
    }
    return false;
}
