#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Record files: the register as bytes, every line ending in CR LF.
//
// The window hands over and takes back the record box's raw text: lines joined
// by U+2029 (QChar::ParagraphSeparator), exactly what QTextDocument::toRawText()
// gives and what setPlainText() takes.

// The largest record file the record box takes, in bytes (64 MiB, about
// 1.8 million typical record lines).
inline constexpr qint64 RecordBoxCapacity = qint64{64} * 1024 * 1024;

// Raw box text to file bytes: each line encoded, every line ending in CR LF.
[[nodiscard]] QByteArray recordBytesFromRawText(QStringView rawText);

// File bytes to raw box text: CR LF, lone CR and lone LF all end a line.
[[nodiscard]] QString rawTextFromRecordBytes(QByteArrayView bytes);

// Writes the register safely: a failure leaves any earlier file untouched.
// Throws registry::Error "Cannot create file <name>" or "Stream write error".
void saveRecordFile(const QString& fileName, QStringView rawText);

// Reads a register. Throws registry::Error "Cannot open file <name>" or
// "Text exceeds memo capacity".
[[nodiscard]] QString loadRecordFile(const QString& fileName);
