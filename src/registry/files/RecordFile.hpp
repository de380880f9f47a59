#pragma once

#include "registry/files/RecordLimits.hpp"
#include "registry/files/StopSwitch.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace registry {

// Record files: the register as bytes, every line ending in CR LF.
//
// The register's text is in the form the record box's document takes it and
// gives it (QTextDocument::toRawText): lines separated by U+2029; a separator
// at the very end ends the last line. What fits is in RecordLimits.hpp.

// Text to file bytes (each line encoded, every line ending in CR LF) with
// their shape, measured as they are encoded; the shape is
// shapeOfRecordBytes(bytes).
struct RecordBytes {
    QByteArray bytes;
    RecordShape shape;
};
[[nodiscard]] RecordBytes recordBytesAndShapeFromText(QStringView text);

// File bytes to text: CR LF, lone CR and lone LF each end a line, as U+2029.
[[nodiscard]] QString textFromRecordBytes(QByteArrayView bytes);

// Writes the register to the file fileName leads to (RecordSave.cpp): until
// the new bytes are whole on disk the old ones stay, after any failure, kill
// or power loss, and the file keeps who may read and write it. Throws
// registry::Error "Cannot create file <name>", "Stream write error" or "Text
// exceeds memo capacity" (a register that would not load back), and
// std::bad_alloc. It stops when stop is asked before the new bytes go under
// the name (registry::Stopped: the old file stays as it was, nothing is left
// beside it); asked after, it runs to its end.
void saveRecordFile(const QString& fileName, QStringView text, StopSwitch& stop);

// Reads a register (RecordLoad.cpp). Throws registry::Error "Cannot open file
// <name>" or "Text exceeds memo capacity", and std::bad_alloc; stops
// (registry::Stopped) when stop is asked.
[[nodiscard]] QString loadRecordFile(const QString& fileName, const StopSwitch& stop);

} // namespace registry
