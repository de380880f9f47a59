#include "window/recordbox/TextBoxLines.hpp"

#include "registry/Errors.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

TextBoxLines::TextBoxLines(QPlainTextEdit& box)
    : box_(box)
    , undoStep_(box.document()) {
    undoStep_.beginEditBlock();
}

TextBoxLines::~TextBoxLines() {
    undoStep_.endEditBlock();
    // Qt merges a user's typing right after the step into the step's last edit
    // while the document counts as modified; typed text stays a step of its own.
    box_.document()->setModified(false);
    // The box lays the step out only now, so only now can it scroll to the edit.
    if (caretAfterEdit_ >= 0) {
        QTextCursor caret(box_.document());
        caret.setPosition(caretAfterEdit_);
        box_.setTextCursor(caret);
        box_.ensureCursorVisible();
    }
}

qsizetype TextBoxLines::count() const {
    const QTextDocument& document = *box_.document();
    const bool lastBlockIsBreak = document.lastBlock().length() == 1;
    return document.blockCount() - (lastBlockIsBreak ? 1 : 0);
}

QTextBlock TextBoxLines::blockAt(qsizetype index) const {
    if (index < 0 || index >= count()) {
        throw registry::listIndexError(index);
    }
    return box_.document()->findBlockByNumber(static_cast<int>(index));
}

QString TextBoxLines::line(qsizetype index) const {
    return blockAt(index).text();
}

void TextBoxLines::replace(qsizetype index, const QString& text) {
    const QTextBlock block = blockAt(index);
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    placeCaretAfterStepAt(cursor.position());
}

void TextBoxLines::append(const QString& text) {
    QTextCursor cursor(box_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (cursor.block().length() > 1) {
        // The last line has no break of its own yet: the new line starts after one.
        cursor.insertBlock();
    }
    cursor.insertText(text);
    const int endOfLine = cursor.position();
    cursor.insertBlock();
    cursor.endEditBlock();
    placeCaretAfterStepAt(endOfLine);
}

void TextBoxLines::remove(qsizetype index) {
    const QTextBlock block = blockAt(index);
    QTextCursor cursor(block);
    const QTextBlock next = block.next();
    if (next.isValid()) {
        cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
    } else {
        // A last line without a break: the break before it now ends the text.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    placeCaretAfterStepAt(cursor.position());
}

void TextBoxLines::placeCaretAfterStepAt(int position) {
    caretAfterEdit_ = position;
}
