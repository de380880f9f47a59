#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The mapping of ByteText.hpp between text and bytes, on caller-owned buffers,
// for code that joins many pieces (the lines of a record file) into one
// result without a temporary string per piece.
namespace registry {

// The number of bytes encodeText(text) gives.
[[nodiscard]] qsizetype encodedSize(QStringView text) noexcept;

// Writes encodeText(text) to out, which holds at least encodedSize(text)
// bytes; returns the end of what was written.
char* encodeInto(QStringView text, char* out) noexcept;

// Decodes [begin, end) up to its first CR or LF, moving out past what it
// writes, and returns where it stopped (at the break or at end). out must
// have room for end - begin code units (no byte gives more than one).
const char* decodeLineInto(const char* begin, const char* end, char16_t*& out) noexcept;

// Decodes bytes line by line into one text, handing each CR or LF at `at` to
// writeBreak(at, end, out), which writes what stands for it (at most one code
// unit) and returns where the decoding goes on.
template <typename WriteBreak> QString decodeLines(QByteArrayView bytes, WriteBreak writeBreak) {
    QString text(bytes.size(), Qt::Uninitialized);
    auto* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at != end) {
        at = decodeLineInto(at, end, out);
        if (at != end) {
            at = writeBreak(at, end, out);
        }
    }
    text.truncate(out - begin);
    return text;
}

} // namespace registry
