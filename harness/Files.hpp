#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace harness {

// Replaces the file's contents with bytes; false when it cannot.
[[nodiscard]] bool writeFile(const QString& path, QByteArrayView bytes);

// What saving the bytes, once loaded, writes: each CR LF, lone CR and lone LF
// made CR LF, and a last line without a break given one.
[[nodiscard]] QByteArray normalisedBreaks(QByteArrayView bytes);

} // namespace harness
