#include "registry/ByteText.hpp"

#include "registry/ByteTextBuffers.hpp"

namespace {

// A byte outside any valid UTF-8 sequence stands for itself as U+DC80..U+DCFF.
constexpr char16_t escapeBase = 0xDC00;
constexpr char16_t firstEscape = 0xDC80;
constexpr char16_t lastEscape = 0xDCFF;

constexpr bool isContinuation(uchar byte) {
    return (byte & 0xC0) == 0x80;
}

constexpr bool inRange(uchar byte, uchar low, uchar high) {
    return byte >= low && byte <= high;
}

// Code points the text document takes for block breaks (U+2029, U+FDD0,
// U+FDD1) or lays out as a line break inside a block (U+2028, so that one
// line of the file would show as two): their bytes are kept as escapes, which
// the box shows as characters. VT, FF and NEL are laid out as characters.
constexpr bool isBreakInDocument(char32_t codePoint) {
    return codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0xFDD0 || codePoint == 0xFDD1;
}

constexpr bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr bool isEscape(char16_t unit) {
    return unit >= firstEscape && unit <= lastEscape;
}

// The length of the well-formed UTF-8 sequence at the start of [p, end) whose
// code point decodes to text, or 0 when the first byte does not begin one.
// Overlong forms, encoded surrogates, code points past U+10FFFF and cut-off
// sequences are not well-formed.
qsizetype sequenceLength(const uchar* p, const uchar* end, char32_t& codePoint) {
    const uchar lead = p[0];
    const qsizetype available = end - p;
    if (inRange(lead, 0xC2, 0xDF)) {
        if (available < 2 || !isContinuation(p[1])) {
            return 0;
        }
        codePoint = (char32_t{lead} & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (inRange(lead, 0xE0, 0xEF)) {
        const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
        const uchar high = lead == 0xED ? 0x9F : 0xBF;
        if (available < 3 || !inRange(p[1], low, high) || !isContinuation(p[2])) {
            return 0;
        }
        codePoint = (char32_t{lead} & 0x0F) << 12 | (char32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F);
        return isBreakInDocument(codePoint) ? 0 : 3;
    }
    if (inRange(lead, 0xF0, 0xF4)) {
        const uchar low = lead == 0xF0 ? 0x90 : 0x80;
        const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
        if (available < 4 || !inRange(p[1], low, high) || !isContinuation(p[2]) ||
            !isContinuation(p[3])) {
            return 0;
        }
        codePoint = (char32_t{lead} & 0x07) << 18 | (char32_t{p[1]} & 0x3F) << 12 |
                    (char32_t{p[2]} & 0x3F) << 6 | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Decodes one byte or valid sequence at p (p != end, *p not ASCII).
const uchar* decodeSequence(const uchar* p, const uchar* const end, char16_t*& out) {
    char32_t codePoint = 0;
    const qsizetype length = sequenceLength(p, end, codePoint);
    if (length == 0) {
        // Only this byte is escaped: the next one may begin a valid sequence.
        *out++ = static_cast<char16_t>(escapeBase + *p);
        return p + 1;
    }
    if (codePoint > 0xFFFF) {
        *out++ = static_cast<char16_t>(0xD7C0 + (codePoint >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
        *out++ = static_cast<char16_t>(codePoint);
    }
    return p + length;
}

// Decodes from p up to end or the first CR or LF, and returns where it stopped.
const uchar* decodeLine(const uchar* p, const uchar* const end, char16_t*& out) {
    while (p != end) {
        const uchar byte = *p;
        if (byte >= 0x80) {
            p = decodeSequence(p, end, out);
        } else if (byte == '\r' || byte == '\n') {
            return p;
        } else {
            *out++ = byte;
            ++p;
        }
    }
    return p;
}

} // namespace

namespace registry {

const char* decodeLineInto(const char* begin, const char* end, char16_t*& out) noexcept {
    return reinterpret_cast<const char*>(decodeLine(reinterpret_cast<const uchar*>(begin),
                                                    reinterpret_cast<const uchar*>(end), out));
}

qsizetype encodedSize(QStringView text) noexcept {
    qsizetype size = 0;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t unit = *p++;
        if (unit < 0x80 || isEscape(unit)) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (isHighSurrogate(unit) && p != end && isLowSurrogate(*p)) {
            ++p;
            size += 4;
        } else {
            size += 3;
        }
    }
    return size;
}

char* encodeInto(QStringView text, char* out) noexcept {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t unit = *p++;
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | unit >> 6);
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (isHighSurrogate(unit) && p != end && isLowSurrogate(*p)) {
            const char32_t codePoint =
                0x10000 + ((char32_t{unit} - 0xD800) << 10) + (*p++ - 0xDC00);
            *out++ = static_cast<char>(0xF0 | codePoint >> 18);
            *out++ = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (isEscape(unit)) {
            *out++ = static_cast<char>(unit - escapeBase);
        } else {
            // The rest of the BMP, lone surrogates included.
            *out++ = static_cast<char>(0xE0 | unit >> 12);
            *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

QByteArray encodeText(QStringView text) {
    QByteArray bytes(encodedSize(text), Qt::Uninitialized);
    if (!bytes.isEmpty()) {
        encodeInto(text, bytes.data());
    }
    return bytes;
}

QString decodeText(QByteArrayView bytes) {
    return decodeLines(bytes, [](const char* at, const char* /*end*/, char16_t*& out) {
        *out++ = char16_t(static_cast<uchar>(*at));
        return at + 1;
    });
}

} // namespace registry
