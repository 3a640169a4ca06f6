/*
 * Reads ZIP structure straight from the bytes, without unpacking anything. One function finds the
 * end record from the back of the data and follows it to the central directory, whose records it
 * walks one by one; the other looks only at the start, for an uncompressed mimetype member. Both
 * give none as soon as a field does not fit.
 */
#include "services/capture/zip_directory.h"

#include <QSet>

#include <algorithm>

namespace {
constexpr int64_t endRecordLength = 22;
constexpr int64_t maxCommentLength = 65535;
constexpr int64_t fixedRecordLength = 46;
constexpr uint16_t maxEntries = 10000;
} // namespace

std::optional<std::vector<ZipEntry>> readZipDirectory(ByteView data)
{
    if (data.size() < endRecordLength)
        return std::nullopt;
    static const uint8_t endSignature[] = {0x50, 0x4B, 0x05, 0x06};
    // The end record is followed only by a comment of at most 65535 bytes, so the search can stop
    // there: in 100000 bytes the lowest start is 34443.
    const int64_t lowest = std::max<int64_t>(0, data.size() - endRecordLength - maxCommentLength);
    int64_t end = -1;
    for (int64_t at = data.size() - endRecordLength; at >= lowest; --at) {
        if (data.matches(at, endSignature, 4)) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;

    const auto count = data.u16le(end + 10);
    const auto dirSize = data.u32le(end + 12);
    const auto dirOffset = data.u32le(end + 16);
    // An archive without entries is refused too, and so is a count of 65535, which ZIP64 archives
    // use as a marker.
    if (!count || !dirSize || !dirOffset || *count < 1 || *count > maxEntries)
        return std::nullopt;
    // Added in 64 bits, since two 32-bit values could wrap round and pass the check below.
    const int64_t dirEnd = int64_t(*dirOffset) + int64_t(*dirSize);
    if (dirEnd > end)
        return std::nullopt;

    static const uint8_t recordSignature[] = {0x50, 0x4B, 0x01, 0x02};
    std::vector<ZipEntry> entries;
    entries.reserve(*count);
    QSet<QByteArray> seen;
    int64_t at = *dirOffset;
    for (int i = 0; i < *count; ++i) {
        if (at + fixedRecordLength > end || !data.matches(at, recordSignature, 4))
            return std::nullopt;
        const auto nameLength = data.u16le(at + 28);
        const auto extraLength = data.u16le(at + 30);
        const auto commentLength = data.u16le(at + 32);
        if (!nameLength || !extraLength || !commentLength)
            return std::nullopt;
        const int64_t nameStart = at + fixedRecordLength;
        if (nameStart + *nameLength > end)
            return std::nullopt;
        const auto name = data.slice(nameStart, *nameLength);
        if (!name)
            return std::nullopt;
        QByteArray key = name->view().toByteArray();
        if (seen.contains(key))
            return std::nullopt;
        // Must come before the push_back, which moves key away.
        seen.insert(key);
        entries.push_back({std::move(key), at});
        // Records vary in length: with an 8-byte name and no extra field or comment, the next one
        // starts 54 bytes on.
        at = nameStart + *nameLength + *extraLength + *commentLength;
        if (at > dirEnd)
            return std::nullopt;
    }
    return entries;
}

std::optional<QString> odfMimetype(ByteView data)
{
    // 30 bytes of fixed local header plus the 8 of the name "mimetype".
    if (data.size() < 38)
        return std::nullopt;
    const auto method = data.u16le(8);
    const auto nameLength = data.u16le(26);
    const auto extraLength = data.u16le(28);
    const auto compressedSize = data.u32le(18);
    if (!method || !nameLength || !extraLength || !compressedSize)
        return std::nullopt;
    if (*method != 0 || *nameLength != 8 || !data.matches(30, "mimetype"))
        return std::nullopt;
    if (*compressedSize < 1 || *compressedSize > 128)
        return std::nullopt;
    // The value follows the extra field, if there is one; as the member is stored, its compressed
    // size is its real length.
    const auto value = data.slice(38 + int64_t(*extraLength), *compressedSize);
    if (!value)
        return std::nullopt;
    return QString::fromLatin1(value->view()).trimmed();
}
