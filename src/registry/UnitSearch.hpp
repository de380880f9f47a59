#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string.h>

// Finding one UTF-16 code unit in a text, as line breaks (U+2029) in the record
// box's raw text, through memchr and memrchr, which look at many bytes at a
// time. QStringView's indexOf costs a call with several checks for every find,
// which is most of the work for lines as short as the register's, and its
// lastIndexOf(QChar) runs a substring search.
//
// In memory a code unit is two bytes, the low byte first on this platform:
// the low byte is looked for, and a hit at an even offset that holds the whole
// unit is the answer. A text full of other units with the same low byte costs
// one call per such unit, still linear.
namespace unitsearch {

inline constexpr bool lowByteFirst = std::endian::native == std::endian::little;

// The first position in [from, to) that holds unit, or to.
inline const char16_t* find(const char16_t* from, const char16_t* to, char16_t unit) noexcept {
    if constexpr (!lowByteFirst) {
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
    if constexpr (!lowByteFirst) {
        for (const char16_t* at = to; at != from;) {
            if (*--at == unit) {
                return at;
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

} // namespace unitsearch
