#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <cstring>
#include <optional>

// Bounds-checked little- and big-endian reads over a file held in memory. Offsets are 64-bit and
// every read checks that it lies wholly within the data, so a damaged offset answers none instead
// of reading past the end.
class ByteView
{
public:
    ByteView() = default;
    ByteView(QByteArrayView bytes)
        : base(reinterpret_cast<const uint8_t *>(bytes.data())), byteCount(bytes.size())
    {
    }
    ByteView(const uint8_t *data, int64_t size) : base(data), byteCount(size) {}

    int64_t size() const { return byteCount; }
    const uint8_t *data() const { return base; }

    // Whether [offset, offset + length) lies within the data.
    bool has(int64_t offset, int64_t length) const
    {
        return offset >= 0 && length >= 0 && offset <= byteCount && length <= byteCount - offset;
    }

    std::optional<uint8_t> u8(int64_t offset) const
    {
        if (!has(offset, 1))
            return std::nullopt;
        return base[offset];
    }
    std::optional<uint16_t> u16le(int64_t offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return uint16_t(base[offset] | (base[offset + 1] << 8));
    }
    std::optional<uint32_t> u32le(int64_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return uint32_t(base[offset]) | (uint32_t(base[offset + 1]) << 8) | (uint32_t(base[offset + 2]) << 16)
               | (uint32_t(base[offset + 3]) << 24);
    }
    std::optional<uint32_t> u32be(int64_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return (uint32_t(base[offset]) << 24) | (uint32_t(base[offset + 1]) << 16)
               | (uint32_t(base[offset + 2]) << 8) | uint32_t(base[offset + 3]);
    }

    // Whether the given bytes stand at offset (false when the data ends before them).
    bool matches(int64_t offset, const void *bytes, int64_t length) const
    {
        return has(offset, length) && std::memcmp(base + offset, bytes, size_t(length)) == 0;
    }
    template<size_t N>
    bool matches(int64_t offset, const char (&text)[N]) const
    {
        return matches(offset, text, int64_t(N - 1));
    }
    template<size_t N>
    bool startsWith(const char (&text)[N]) const
    {
        return matches(0, text);
    }

    // The sub-range [offset, offset + length), or none when it does not lie within the data.
    std::optional<ByteView> slice(int64_t offset, int64_t length) const
    {
        if (!has(offset, length))
            return std::nullopt;
        return ByteView(base + offset, length);
    }

    QByteArrayView view() const
    {
        return QByteArrayView(reinterpret_cast<const char *>(base), qsizetype(byteCount));
    }

private:
    const uint8_t *base = nullptr;
    int64_t byteCount = 0;
};
