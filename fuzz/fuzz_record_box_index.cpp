// Sequences of edits of the record box, of every kind a user or the program
// makes (inserts and deletes across line breaks, typing, pastes of several
// lines, program steps, undo, redo, loads): after each, the three answers
// worked out from the box's toy index must be those of the plain walk over
// the box's lines.

#include "FuzzCheck.hpp"
#include "harness/BoxEdits.hpp"
#include "window/controls/TextBox.hpp"
#include "window/recordbox/RecordBoxIndex.hpp"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

QWidget* window = nullptr;
TextBox* recordBox = nullptr;
RecordBoxIndex* recordIndex = nullptr;

const QString startText =
    QStringLiteral("Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\nPreschool-3:\r\n");

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // All live as long as the process, the box inside its window as the window's is.
    new QApplication(*argc, *argv);
    window = new QWidget;
    recordBox = new TextBox(window);
    recordBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    recordBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    recordIndex = new RecordBoxIndex(*recordBox);
    window->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input starts from the same register, with no undo history.
    recordBox->setPlainText(startText);
    harness::ByteSource source({data, size});
    for (int step = 0; !source.empty(); ++step) {
        const QString edit = harness::applyEdit(*recordBox, *recordIndex, *window, source);
        // The event loop runs between some edits, as it does between a user's keys.
        if (source.byte() % 4 == 0) {
            QCoreApplication::processEvents();
        }
        const QString differs = harness::keptDiffers(*recordBox, *recordIndex);
        if (!differs.isEmpty()) {
            std::fprintf(stderr, "step %d\n", step);
            fuzzcheck::print("edit", edit);
            fuzzcheck::print("answers", differs);
            fuzzcheck::fail("the answers from the toy index are the plain walk's");
        }
    }
    return 0;
}
