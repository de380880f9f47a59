// A record file loaded into the record box: the box must give back exactly the
// text it was given, one block per line, so that saving what was loaded writes
// the file with its line breaks made CR LF and nothing else changed.

#include "FuzzCheck.hpp"
#include "harness/Files.hpp"
#include "registry/files/RecordFile.hpp"

#include <QApplication>
#include <QByteArray>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

using namespace registry;
using harness::normalisedBreaks;

namespace {

QPlainTextEdit* recordBox = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Both live as long as the process; the box wraps lines as the window's does.
    new QApplication(*argc, *argv);
    recordBox = new QPlainTextEdit;
    recordBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    recordBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString loaded = textFromRecordBytes(bytes);
    recordBox->setPlainText(loaded);

    // The box holds the text as it was given, one block for each line.
    const QString shown = recordBox->document()->toRawText();
    FUZZ_CHECK_EQ(shown, loaded);
    FUZZ_CHECK(recordBox->document()->blockCount() == loaded.count(QChar::ParagraphSeparator) + 1);
    FUZZ_CHECK_EQ(recordBytesAndShapeFromText(shown).bytes, normalisedBreaks(bytes));
    return 0;
}
