// Loading a record file and saving it again: whatever line breaks the file
// had, the saved file ends every line in CR LF, keeps every other byte in
// order, and loads to the same text.

#include "FuzzCheck.hpp"
#include "harness/Files.hpp"
#include "registry/ByteText.hpp"
#include "registry/files/RecordFile.hpp"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace registry;
using harness::normalisedBreaks;

namespace {

// What separates the lines of the text (the record box's block separator).
constexpr QChar lineSeparator = QChar::ParagraphSeparator;

bool isBreakByte(char byte) {
    return byte == '\r' || byte == '\n';
}

// The bytes without any CR or LF.
QByteArray withoutBreaks(QByteArrayView bytes) {
    QByteArray kept;
    for (const char byte : bytes) {
        if (!isBreakByte(byte)) {
            kept += byte;
        }
    }
    return kept;
}

// The lines of the file, split at CR LF, lone CR and lone LF; a break at the
// very end ends the last line.
QList<QByteArrayView> fileLines(QByteArrayView bytes) {
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (!isBreakByte(bytes[at])) {
            continue;
        }
        lines.append(bytes.sliced(start, at - start));
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            ++at;
        }
        start = at + 1;
    }
    if (start < bytes.size()) {
        lines.append(bytes.sliced(start));
    }
    return lines;
}

void checkSavedBytes(QByteArrayView saved) {
    for (qsizetype at = 0; at < saved.size(); ++at) {
        if (saved[at] == '\r') {
            FUZZ_CHECK(at + 1 < saved.size() && saved[at + 1] == '\n');
        } else if (saved[at] == '\n') {
            FUZZ_CHECK(at > 0 && saved[at - 1] == '\r');
        }
    }
    FUZZ_CHECK(saved.isEmpty() || saved.endsWith("\r\n"));
}

// Whether the text holds no CR or LF: the record box takes either for a break.
bool holdsNoCrOrLf(QStringView text) {
    return !text.contains(u'\r') && !text.contains(u'\n');
}

// A file loaded and saved again.
void checkLoadAndSave(QByteArrayView bytes) {
    const QString text = textFromRecordBytes(bytes);

    // One separator per line of the file, after each line decoded on its own.
    const QList<QByteArrayView> lines = fileLines(bytes);
    QString expected;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        expected += decodeText(lines[i]);
        if (i + 1 < lines.size() || isBreakByte(bytes.back())) {
            expected += lineSeparator;
        }
    }
    FUZZ_CHECK_EQ(text, expected);
    FUZZ_CHECK(holdsNoCrOrLf(text));

    const QByteArray saved = recordBytesAndShapeFromText(text).bytes;
    checkSavedBytes(saved);
    FUZZ_CHECK_EQ(withoutBreaks(saved), withoutBreaks(bytes));
    FUZZ_CHECK_EQ(saved, normalisedBreaks(bytes));

    // Loading the saved file gives the same lines again. Only a last line that
    // had no break comes back ended by one, since the saved file ends every
    // line; from then on loading and saving change nothing.
    QString ended = text;
    if (!ended.isEmpty() && !ended.endsWith(lineSeparator)) {
        ended += lineSeparator;
    }
    const QString reloaded = textFromRecordBytes(saved);
    FUZZ_CHECK_EQ(reloaded, ended);
    FUZZ_CHECK_EQ(recordBytesAndShapeFromText(reloaded).bytes, saved);
    FUZZ_CHECK_EQ(textFromRecordBytes(recordBytesAndShapeFromText(reloaded).bytes), reloaded);
}

// Text saved, loaded and saved again writes the same file. Text with a CR or
// LF is left out: the record box never holds one (it takes either for a
// break), and a file cannot tell such a character from a line break.
void checkSaveAndLoad(QStringView text) {
    const RecordBytes record = recordBytesAndShapeFromText(text);
    const QByteArray& saved = record.bytes;
    const RecordShape shape = shapeOfRecordBytes(saved);
    FUZZ_CHECK(record.shape.fileBytes == shape.fileBytes && record.shape.lines == shape.lines &&
               record.shape.longestLine == shape.longestLine);
    if (!holdsNoCrOrLf(text)) {
        return;
    }
    checkSavedBytes(saved);
    const qsizetype lineCount =
        text.count(lineSeparator) + (text.isEmpty() || text.endsWith(lineSeparator) ? 0 : 1);
    FUZZ_CHECK(saved.count("\r\n") == lineCount);
    FUZZ_CHECK_EQ(recordBytesAndShapeFromText(textFromRecordBytes(saved)).bytes, saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkLoadAndSave(bytes);

    // The same input read as UTF-16 code units: a register's text.
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    if (!text.isEmpty()) {
        std::memcpy(text.data(), data, static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    }
    checkSaveAndLoad(text);
    return 0;
}
