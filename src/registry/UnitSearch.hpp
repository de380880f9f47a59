#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finding one UTF-16 code unit in a text, as line breaks (U+2029) in the record
// box's raw text or the first letter of a toy in a line. QStringView's indexOf
// costs a call with several checks for every find, which is most of the work
// for lines as short as the register's, and its lastIndexOf(QChar) runs a
// substring search.
//
// With SSE2 eight units are compared at a time, inline. Without it memchr and
// memrchr look for the unit's low byte, which comes first in memory on a
// little-endian machine; a hit at an even offset that holds the whole unit is
// the answer (a text full of other units with that low byte costs one call
// per such unit, still linear).
namespace unitsearch {

// The versions for machines without SSE2, compiled everywhere so they are tested everywhere.
namespace portable {

// The first position in [from, to) that holds unit, or to.
inline const char16_t* find(const char16_t* from, const char16_t* to, char16_t unit) noexcept {
    if constexpr (std::endian::native != std::endian::little) {
        return std::find(from, to, unit);
    }
    const char* const bytes = reinterpret_cast<const char*>(from);
    const int lowByte = unit & 0xFF;
    const auto end = static_cast<std::size_t>(to - from) * 2;
    for (std::size_t at = 0; at < end; ++at) {
        const void* const hit = std::memchr(bytes + at, lowByte, end - at);
        if (hit == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
        if (at % 2 == 0 && from[at / 2] == unit) {
            return from + at / 2;
        }
    }
    return to;
}

// The last position in [from, to) that holds unit, or nullptr.
inline const char16_t* findLast(const char16_t* from, const char16_t* to, char16_t unit) noexcept {
    if constexpr (std::endian::native != std::endian::little) {
        while (to != from) {
            if (*--to == unit) {
                return to;
            }
        }
        return nullptr;
    }
    const char* const bytes = reinterpret_cast<const char*>(from);
    const int lowByte = unit & 0xFF;
    for (auto size = static_cast<std::size_t>(to - from) * 2; size > 0;) {
        const void* const hit = ::memrchr(bytes, lowByte, size);
        if (hit == nullptr) {
            break;
        }
        size = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
        if (size % 2 == 0 && from[size / 2] == unit) {
            return from + size / 2;
        }
    }
    return nullptr;
}

} // namespace portable

// The first position in [from, to) that holds unit, or to.
inline const char16_t* find(const char16_t* from, const char16_t* to, char16_t unit) noexcept {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    for (; to - from >= 8; from += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
        if (hits != 0) {
            return from + std::countr_zero(hits) / 2;
        }
    }
    return std::find(from, to, unit);
#else
    return portable::find(from, to, unit);
#endif
}

// The last position in [from, to) that holds unit, or nullptr.
inline const char16_t* findLast(const char16_t* from, const char16_t* to, char16_t unit) noexcept {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    for (; to - from >= 8; to -= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to - 8));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
        if (hits != 0) {
            // The higher of the two mask bits of the last matching unit.
            return to - 8 + (std::bit_width(hits) - 1) / 2;
        }
    }
    while (to != from) {
        if (*--to == unit) {
            return to;
        }
    }
    return nullptr;
#else
    return portable::findLast(from, to, unit);
#endif
}

} // namespace unitsearch
