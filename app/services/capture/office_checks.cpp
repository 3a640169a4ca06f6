/*
 * Reads the content type manifest of an Office Open XML package and tells whether it declares
 * macros. macroEnabledManifest() locates the member through its central and local ZIP headers,
 * unpacks it with inflateExactly() if it is compressed, turns it into text with decodeXmlText()
 * and passes that to scanContentTypes(). Each stage answers none when its input is damaged or
 * unsupported, and that ends the whole check, so false means the manifest was read to its end.
 */
#include "services/capture/office_checks.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zlib.h>

namespace {

// Applies to the packed and the unpacked size, and so bounds the buffer that inflateExactly()
// allocates from a size the file itself declares.
constexpr int64_t maxManifestBytes = 1048576;

// Raw DEFLATE with the output capped at exactly the declared size; none when the stream is
// damaged or does not end within the cap.
std::optional<QByteArray> inflateExactly(ByteView input, int64_t outputSize)
{
    // The buffer may start uninitialized because it is returned only when exactly outputSize bytes
    // were written.
    QByteArray out(qsizetype(outputSize), Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits select raw DEFLATE, as ZIP members carry no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef *>(input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(outputSize);
    int status = inflate(&stream, Z_FINISH);
    // Inflate can fill the output before it has read the end mark of the stream. With 500 bytes
    // declared, a second call with one spare byte ends cleanly if the stream holds 500, and fills
    // the spare byte if it holds more.
    if (status != Z_STREAM_END && stream.avail_out == 0 && status != Z_DATA_ERROR && status != Z_MEM_ERROR
        && status != Z_NEED_DICT) {
        // The output is full; the stream must end here without producing more.
        Bytef spare;
        stream.next_out = &spare;
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0)
            status = Z_DATA_ERROR;
    }
    const auto produced = int64_t(stream.total_out);
    inflateEnd(&stream);
    // Also catches a stream that ends properly but too early, such as 499 bytes where 500 were
    // declared.
    if (status != Z_STREAM_END || produced != outputSize)
        return std::nullopt;
    return out;
}

std::optional<QString> decodeXmlText(const QByteArray &bytes)
{
    const auto b0 = bytes.size() > 0 ? uint8_t(bytes[0]) : 0;
    const auto b1 = bytes.size() > 1 ? uint8_t(bytes[1]) : 0;
    auto decode = [](QStringDecoder::Encoding encoding, QByteArrayView data) -> std::optional<QString> {
        QStringDecoder decoder(encoding,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(data);
        // The decoder does its work when its result is converted to QString, so the error can be
        // asked for only after that.
        if (decoder.hasError())
            return std::nullopt;
        return text;
    };
    // UTF-16 is recognized by its byte order mark or, without one, by a first character "<", which
    // is 3C 00 or 00 3C; anything else is decoded as UTF-8.
    const bool littleEndian = (b0 == 0xFF && b1 == 0xFE) || (b0 == 0x3C && b1 == 0x00);
    const bool bigEndian = (b0 == 0xFE && b1 == 0xFF) || (b0 == 0x00 && b1 == 0x3C);
    if (littleEndian || bigEndian) {
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        QByteArrayView data(bytes);
        if (b0 == 0xFF || b0 == 0xFE)
            data = data.sliced(2);
        return decode(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, data);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<bool> scanContentTypes(const QString &text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement) {
            for (const auto &attribute : reader.attributes()) {
                // The first match answers true at once, so XML errors after it are not noticed.
                if (attribute.qualifiedName() == u"ContentType"
                    && attribute.value().toString().toLower().contains(u"macroenabled"))
                    return true;
            }
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return false;
}

} // namespace

std::optional<bool> macroEnabledManifest(ByteView data, int64_t recordOffset)
{
    const auto flags = data.u16le(recordOffset + 8);
    const auto method = data.u16le(recordOffset + 10);
    const auto compressedSize = data.u32le(recordOffset + 20);
    const auto uncompressedSize = data.u32le(recordOffset + 24);
    const auto localOffset = data.u32le(recordOffset + 42);
    if (!flags || !method || !compressedSize || !uncompressedSize || !localOffset)
        return std::nullopt;
    // Bit 0 marks an encrypted member, whose content cannot be read here.
    if (*flags & 1)
        return std::nullopt;
    const int64_t local = *localOffset;
    static const uint8_t localSignature[] = {0x50, 0x4B, 0x03, 0x04};
    if (!data.has(local, 30) || !data.matches(local, localSignature, 4))
        return std::nullopt;
    const auto localMethod = data.u16le(local + 8);
    const auto nameLength = data.u16le(local + 26);
    const auto extraLength = data.u16le(local + 28);
    if (!localMethod || !nameLength || !extraLength)
        return std::nullopt;
    if (*localMethod != *method || (*method != 0 && *method != 8))
        return std::nullopt;
    if (*compressedSize > maxManifestBytes || *uncompressedSize < 1 || *uncompressedSize > maxManifestBytes)
        return std::nullopt;
    // The lengths come from the local header, whose extra field can differ from the central one.
    // With local offset 0, the 19-character manifest name and no extra field, the content starts
    // at 30 + 19 = 49.
    const auto member = data.slice(local + 30 + *nameLength + *extraLength, *compressedSize);
    if (!member)
        return std::nullopt;

    QByteArray bytes;
    if (*method == 8) {
        auto inflated = inflateExactly(*member, *uncompressedSize);
        if (!inflated)
            return std::nullopt;
        bytes = std::move(*inflated);
    } else {
        // Method 0 stores the bytes unchanged, so unequal sizes mean a damaged record.
        if (*compressedSize != *uncompressedSize)
            return std::nullopt;
        bytes = member->view().toByteArray();
    }
    const auto text = decodeXmlText(bytes);
    if (!text)
        return std::nullopt;
    return scanContentTypes(*text);
}
