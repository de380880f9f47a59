#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace registry {

// Record files: the register as bytes, every line ending in CR LF.
//
// The register's text is lines joined by CR LF, as everywhere in the registry;
// a break at the very end ends the last line.

// The largest record file the record box takes, in bytes (64 MiB, about
// 1.8 million typical record lines).
inline constexpr qint64 RecordBoxCapacity = qint64{64} * 1024 * 1024;

// Text to file bytes: each line encoded, every line ending in CR LF.
[[nodiscard]] QByteArray recordBytesFromText(QStringView text);

// File bytes to text: CR LF, lone CR and lone LF each end a line, as CR LF.
[[nodiscard]] QString textFromRecordBytes(QByteArrayView bytes);

// Writes the register safely: a failure leaves any earlier file untouched.
// Throws registry::Error "Cannot create file <name>" or "Stream write error".
void saveRecordFile(const QString& fileName, QStringView text);

// Reads a register. Throws registry::Error "Cannot open file <name>" or
// "Text exceeds memo capacity".
[[nodiscard]] QString loadRecordFile(const QString& fileName);

} // namespace registry
