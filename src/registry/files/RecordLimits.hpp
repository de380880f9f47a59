#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What the record box holds, which is also what a record file may hold: both
// directions use the same limits on the same measure (the register as a save
// writes it), so whatever loads can be saved, and whatever is saved loads.
// See docs/record-files.md, "What fits", for where the numbers come from.
namespace registry {

// The register's size as a record file, every line ending in CR LF.
inline constexpr qint64 RecordBoxCapacity = qint64{64} * 1024 * 1024;

// Lines: the box needs about 110 bytes for each line besides its text.
inline constexpr qint64 RecordBoxLineCapacity = qint64{4} * 1024 * 1024;

// The longest line, in bytes without its break: the box lays out and paints a
// line whole, about 40 bytes and 0.4 ms for every 1,000 characters.
inline constexpr qint64 RecordBoxLineLength = qint64{1} * 1024 * 1024;

// A register's size as the measures above count it.
struct RecordShape {
    qint64 fileBytes = 0;   // as a save writes it: a lone CR or LF, and no break at the end, grow
    qint64 lines = 0;       // as a load counts them: CR LF, lone CR and lone LF each end one
    qint64 longestLine = 0; // bytes, without the break
};

// The shape of record file bytes, whatever their breaks.
[[nodiscard]] RecordShape shapeOfRecordBytes(QByteArrayView bytes) noexcept;

[[nodiscard]] bool fitsRecordBox(const RecordShape& shape) noexcept;

} // namespace registry
