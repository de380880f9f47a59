#include "RecordBoxFill.hpp"

#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Each piece takes the document some 50 ms on a typical machine, so the
// window repaints and the progress moves about twenty times a second.
constexpr qsizetype pieceLength = qsizetype{1} << 19;

// Text of this length goes in at once: it takes less than the half second
// before the progress dialog would show.
constexpr qsizetype inOnePiece = qsizetype{4} << 20;

constexpr int progressSteps = 1000;
constexpr int progressDelayMs = 500;

// Where the piece that starts at start ends: just after a line break, so no
// piece ends inside a CR LF, or at the end of the text.
qsizetype pieceEnd(QStringView text, qsizetype start) {
    if (text.size() - start <= pieceLength) {
        return text.size();
    }
    const qsizetype lastBreak = text.lastIndexOf(u'\n', start + pieceLength);
    return lastBreak < start ? text.size() : lastBreak + 1;
}

} // namespace

void fillRecordBox(QPlainTextEdit& box, QStringView crlfText, QWidget& window) {
    if (crlfText.size() <= inOnePiece) {
        box.setPlainText(crlfText.toString());
        return;
    }
    QProgressDialog progress(QStringLiteral("Loading the register..."), QString(), 0, progressSteps,
                             &window);
    progress.setWindowTitle(QStringLiteral("Preschool"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(progressDelayMs);

    // As setPlainText does: the old text and its undo history go, and the new
    // text goes in as one edit (each CR LF a line break), so the box lays out only what it shows,
    // once, at the end. Between pieces the rest of the window repaints.
    QTextDocument& document = *box.document();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (qsizetype start = 0; start < crlfText.size();) {
        const qsizetype end = pieceEnd(crlfText, start);
        cursor.insertText(crlfText.sliced(start, end - start).toString());
        start = end;
        // A modal dialog's setValue lets the window repaint.
        progress.setValue(int(start * progressSteps / crlfText.size()));
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(true);
    box.setTextCursor(QTextCursor(&document));
}
