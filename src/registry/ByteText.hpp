#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace registry {

// The record box holds text; record files and their names are bytes. Text and
// bytes map into each other without losing a byte: valid UTF-8 decodes as
// usual, and every byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80 + (byte - 0x80). The UTF-8 forms of U+2029, U+FDD0 and
// U+FDD1, which the text document would take for block breaks, and of
// U+2028, which it would lay out as a break inside a line, are kept as such
// bytes too: each shows in the box as three characters of one line.

// Text to bytes: U+DC80..U+DCFF back to their byte, everything else as UTF-8.
[[nodiscard]] QByteArray encodeText(QStringView text);

// Bytes to text, the inverse of encodeText: a CR or LF is the character it is
// (a record file's lines are decoded by textFromRecordBytes instead).
[[nodiscard]] QString decodeText(QByteArrayView bytes);

} // namespace registry
