#pragma once

#include <QByteArrayView>
#include <QStringView>

// The conversions of ByteText.hpp on caller-owned buffers, for code that joins
// many pieces (the lines of a record file) into one result without a
// temporary string per piece.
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

} // namespace registry
