// Loading a record file and saving it again: whatever line breaks the file
// had, the saved file ends every line in CR LF, keeps every other byte in
// order, and loads to the same record box text.

#include "FuzzCheck.hpp"
#include "registry/ByteText.hpp"
#include "registry/RecordFile.hpp"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr char16_t lineSeparator = 0x2029;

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

// The file as saving what it loads to should write it: CR LF, a lone CR and a
// lone LF each become CR LF, and a last line without a break gets one.
QByteArray normalisedBreaks(QByteArrayView bytes) {
    QByteArray normalised;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (!isBreakByte(bytes[at])) {
            normalised += bytes[at];
            continue;
        }
        normalised += "\r\n";
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            ++at;
        }
    }
    if (!bytes.isEmpty() && !isBreakByte(bytes.back())) {
        normalised += "\r\n";
    }
    return normalised;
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

// A file loaded into the record box and saved again.
void checkLoadAndSave(QByteArrayView bytes) {
    const QString rawText = rawTextFromRecordBytes(bytes);

    // One separator per line of the file, between the lines decoded one by one.
    const QList<QByteArrayView> lines = fileLines(bytes);
    QString expectedRaw;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        expectedRaw += decodeBytes(lines[i]);
        if (i + 1 < lines.size() || isBreakByte(bytes.back())) {
            expectedRaw += QChar(lineSeparator);
        }
    }
    FUZZ_CHECK_EQ(rawText, expectedRaw);
    FUZZ_CHECK(!rawText.contains(u'\r') && !rawText.contains(u'\n'));

    const QByteArray saved = recordBytesFromRawText(rawText);
    checkSavedBytes(saved);
    FUZZ_CHECK_EQ(withoutBreaks(saved), withoutBreaks(bytes));
    FUZZ_CHECK_EQ(saved, normalisedBreaks(bytes));

    // Loading the saved file gives the record box the same lines again. Only a
    // last line that had no break comes back ended by one, since the saved file
    // ends every line; from then on loading and saving change nothing.
    QString endedRaw = rawText;
    if (!endedRaw.isEmpty() && !endedRaw.endsWith(QChar(lineSeparator))) {
        endedRaw += QChar(lineSeparator);
    }
    const QString reloaded = rawTextFromRecordBytes(saved);
    FUZZ_CHECK_EQ(reloaded, endedRaw);
    FUZZ_CHECK_EQ(recordBytesFromRawText(reloaded), saved);
    FUZZ_CHECK_EQ(rawTextFromRecordBytes(recordBytesFromRawText(reloaded)), reloaded);
}

// Record box text saved, loaded and saved again writes the same file. Text
// with a CR or LF of its own is left out: the box never holds one (its lines
// are separated by U+2029), and a file cannot tell such a character from a
// line break.
void checkSaveAndLoad(QStringView rawText) {
    const QByteArray saved = recordBytesFromRawText(rawText);
    if (rawText.contains(u'\r') || rawText.contains(u'\n')) {
        return;
    }
    checkSavedBytes(saved);
    const qsizetype lineCount =
        rawText.count(QChar(lineSeparator)) +
        (rawText.isEmpty() || rawText.endsWith(QChar(lineSeparator)) ? 0 : 1);
    FUZZ_CHECK(saved.count("\r\n") == lineCount);
    FUZZ_CHECK_EQ(recordBytesFromRawText(rawTextFromRecordBytes(saved)), saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkLoadAndSave(bytes);

    // The same input read as UTF-16 code units: record box text.
    QString rawText(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    if (!rawText.isEmpty()) {
        std::memcpy(rawText.data(), data,
                    static_cast<std::size_t>(rawText.size()) * sizeof(char16_t));
    }
    checkSaveAndLoad(rawText);
    return 0;
}
