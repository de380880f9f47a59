#pragma once

#include <QByteArrayView>
#include <QString>

namespace harness {

// Bytes to text as the registry decodes a record file's lines, but with CR and
// LF decoded like any other byte: the inverse of registry::encodeText, for
// tests and fuzzers that check the byte fidelity of names and lines.
[[nodiscard]] QString decodeBytes(QByteArrayView bytes);

} // namespace harness
