/*
 * Reads a picture's width and height straight from its header bytes. imageSizeOf passes the same
 * view to four probes in turn; each checks its format's signature and then reads the two sides at
 * known offsets, except the JPEG probe, which first walks the segments to find the frame header. A
 * probe either declines, so the next one is tried, or claims the format and ends the search, with
 * or without a size. The byte readers leave bounds to their callers, so a probe tests the length
 * before it reads.
 */
#include "ui/document/reader/image_size.h"

#include <cstdint>

namespace {

using Bytes = QByteArrayView;

quint32 u8(Bytes b, qsizetype i)
{
    // The cast keeps bytes above 0x7F positive: 0x89 as a signed char would widen to 0xFFFFFF89
    // and match nothing.
    return quint8(b[i]);
}

quint32 u16be(Bytes b, qsizetype i)
{
    return (u8(b, i) << 8) | u8(b, i + 1);
}

quint32 u16le(Bytes b, qsizetype i)
{
    return u8(b, i) | (u8(b, i + 1) << 8);
}

quint32 u24le(Bytes b, qsizetype i)
{
    return u8(b, i) | (u8(b, i + 1) << 8) | (u8(b, i + 2) << 16);
}

quint32 u32be(Bytes b, qsizetype i)
{
    return (u8(b, i) << 24) | (u8(b, i + 1) << 16) | (u8(b, i + 2) << 8) | u8(b, i + 3);
}

quint32 u32le(Bytes b, qsizetype i)
{
    return u8(b, i) | (u8(b, i + 1) << 8) | (u8(b, i + 2) << 16) | (u8(b, i + 3) << 24);
}

bool at(Bytes b, qsizetype i, const char *tag, qsizetype length)
{
    return b.size() >= i + length && b.sliced(i, length) == QByteArrayView(tag, length);
}

std::optional<QSizeF> sized(double width, double height)
{
    // None from here becomes a claimed format without a size once a probe returns it, so a zero
    // side ends the search.
    if (width < 1 || height < 1)
        return std::nullopt;
    return QSizeF(width, height);
}

// nullopt: not this format; a QSizeF with -1: this format, but no size.
using Probe = std::optional<std::optional<QSizeF>>;

Probe png(Bytes b)
{
    if (b.size() < 24 || u8(b, 0) != 0x89 || !at(b, 1, "PNG", 3) || !at(b, 12, "IHDR", 4))
        return std::nullopt;
    return sized(u32be(b, 16), u32be(b, 20));
}

Probe jpeg(Bytes b)
{
    if (b.size() < 4 || u8(b, 0) != 0xFF || u8(b, 1) != 0xD8)
        return std::nullopt;
    const qsizetype n = b.size();
    qsizetype i = 2;
    while (i + 4 <= n && u8(b, i) == 0xFF) {
        quint32 marker = u8(b, i + 1);
        // Fill bytes before the marker.
        while (marker == 0xFF && i + 2 < n) {
            ++i;
            marker = u8(b, i + 1);
        }
        // These markers stand alone, with no length field after them, so the walk steps over two
        // bytes.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::optional<QSizeF>();
        if (n - i < 4)
            return std::optional<QSizeF>();
        const quint32 length = u16be(b, i + 2);
        // The frame headers are C0 to CF without C4, C8 and CC, which share the range but hold no
        // size. From the 0xFF at i, the height is at i + 5 and the width at i + 7, hence the 9
        // bytes needed.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (n - i < 9)
                return std::optional<QSizeF>();
            return sized(u16be(b, i + 7), u16be(b, i + 5));
        }
        if (length < 2)
            return std::optional<QSizeF>();
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // leads to 20.
        i += 2 + qsizetype(length);
    }
    return std::optional<QSizeF>();
}

Probe webp(Bytes b)
{
    if (b.size() < 30 || !at(b, 0, "RIFF", 4) || !at(b, 8, "WEBP", 4))
        return std::nullopt;
    if (at(b, 12, "VP8X", 4))
        return sized(double(u24le(b, 24)) + 1, double(u24le(b, 27)) + 1);
    if (at(b, 12, "VP8L", 4)) {
        if (u8(b, 20) != 0x2F)
            return std::nullopt;
        // Both sides are packed as 14 bits less one: v = 802915 gives 99 + 1 = 100 wide and 49 + 1
        // = 50 high.
        const quint32 v = u32le(b, 21);
        return sized((v & 0x3FFF) + 1, ((v >> 14) & 0x3FFF) + 1);
    }
    if (at(b, 12, "VP8 ", 4)) {
        if (u8(b, 23) != 0x9D || u8(b, 24) != 0x01 || u8(b, 25) != 0x2A)
            return std::nullopt;
        // The top two bits of each field are a scaling hint, not part of the size.
        return sized(u16le(b, 26) & 0x3FFF, u16le(b, 28) & 0x3FFF);
    }
    return std::nullopt;
}

Probe gif(Bytes b)
{
    if (b.size() < 10 || !at(b, 0, "GIF8", 4))
        return std::nullopt;
    return sized(u16le(b, 6), u16le(b, 8));
}

} // namespace

std::optional<QSizeF> imageSizeOf(QByteArrayView bytes)
{
    // The first probe that recognises the header decides.
    for (Probe (*probe)(Bytes) : {png, jpeg, webp, gif}) {
        // This tests the outer optional alone; the inner one, returned as it is, may be empty.
        if (const Probe result = probe(bytes))
            return *result;
    }
    return std::nullopt;
}
