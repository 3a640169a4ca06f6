#pragma once

#include "services/capture/byte_view.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Character classes of PDF syntax and a plain forward/backward byte search, shared by the PDF
// password test and the page counter.
namespace pdfsyntax {

namespace detail {

enum : uint8_t { white = 1, delimiter = 2 };

// One load per byte tells its class: the parsers ask for every byte they pass.
inline constexpr auto byteClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (const uint8_t b : {0, 9, 10, 12, 13, 32})
        classes[b] = white;
    for (const char c : std::string_view("()<>[]{}/%"))
        classes[uint8_t(c)] = delimiter;
    return classes;
}();

} // namespace detail

inline bool isWhite(uint8_t b)
{
    return detail::byteClasses[b] == detail::white;
}

inline bool isDelimiter(uint8_t b)
{
    return detail::byteClasses[b] == detail::delimiter;
}

inline bool isRegular(uint8_t b)
{
    return detail::byteClasses[b] == 0;
}

inline bool isDigit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

inline int hexValue(uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

// First occurrence of needle at or after from, or -1. Where SSE2 is at hand, 32 positions at a
// time are tested for the needle's first and last byte together, which skips the frequent first
// bytes ("/", "o") that make a memchr stop every few bytes in PDF text; the rest compares.
inline int64_t find(ByteView data, std::string_view needle, int64_t from = 0)
{
    if (from < 0 || needle.empty())
        return -1;
    const auto length = int64_t(needle.size());
    const uint8_t *base = data.data();
    int64_t at = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(char(needle.front()));
    const __m128i last = _mm_set1_epi8(char(needle.back()));
    for (; at + length - 1 + 32 <= data.size(); at += 32) {
        const uint8_t *p = base + at;
        auto block = [&](const uint8_t *q) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + length - 1));
            return uint32_t(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        };
        for (uint32_t mask = block(p) | (block(p + 16) << 16); mask != 0; mask &= mask - 1) {
            const int bit = std::countr_zero(mask);
            if (std::memcmp(p + bit, needle.data(), size_t(length)) == 0)
                return at + bit;
        }
    }
#endif
    while (at + length <= data.size()) {
        const void *hit = std::memchr(base + at, uint8_t(needle[0]), size_t(data.size() - length + 1 - at));
        if (!hit)
            return -1;
        at = static_cast<const uint8_t *>(hit) - base;
        if (std::memcmp(base + at, needle.data(), size_t(length)) == 0)
            return at;
        ++at;
    }
    return -1;
}

// Whether a or b occurs, in one pass over the data where both begin with the same byte (then
// blocks are tested for that byte followed by the second byte of either); else two searches.
inline bool containsEither(ByteView data, std::string_view a, std::string_view b)
{
    if (a.size() < 2 || b.size() < 2 || a.front() != b.front())
        return find(data, a) >= 0 || find(data, b) >= 0;
    int64_t at = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(char(a[0]));
    const __m128i secondA = _mm_set1_epi8(char(a[1]));
    const __m128i secondB = _mm_set1_epi8(char(b[1]));
    for (; at + 33 <= data.size(); at += 32) {
        const uint8_t *p = data.data() + at;
        auto block = [&](const uint8_t *q) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 1));
            const __m128i second = _mm_or_si128(_mm_cmpeq_epi8(y, secondA), _mm_cmpeq_epi8(y, secondB));
            return uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, first), second)));
        };
        for (uint32_t mask = block(p) | (block(p + 16) << 16); mask != 0; mask &= mask - 1) {
            const int64_t hit = at + std::countr_zero(mask);
            if (data.matches(hit, a.data(), int64_t(a.size()))
                || data.matches(hit, b.data(), int64_t(b.size())))
                return true;
        }
    }
#endif
    return find(data, a, at) >= 0 || find(data, b, at) >= 0;
}

// Last occurrence of needle that starts before `before`, or -1.
inline int64_t findLast(ByteView data, std::string_view needle, int64_t before)
{
    const auto length = int64_t(needle.size());
    for (int64_t at = std::min(before, data.size()) - 1; at >= 0; --at) {
        if (at + length <= data.size() && data.data()[at] == uint8_t(needle[0])
            && std::equal(needle.begin(), needle.end(), reinterpret_cast<const char *>(data.data() + at)))
            return at;
    }
    return -1;
}

} // namespace pdfsyntax
