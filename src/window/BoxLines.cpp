#include "BoxLines.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

constexpr QChar separator = QChar::ParagraphSeparator;

} // namespace

BoxLines::BoxLines(QPlainTextEdit& box)
    : box_(box)
    , undoStep_(box.document()) {
    undoStep_.beginEditBlock();
}

BoxLines::~BoxLines() {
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

qsizetype BoxLines::count() const {
    const QTextDocument& document = *box_.document();
    const bool lastBlockIsBreak = document.lastBlock().length() == 1;
    return document.blockCount() - (lastBlockIsBreak ? 1 : 0);
}

QTextBlock BoxLines::blockAt(qsizetype index) const {
    checkIndex(index);
    return box_.document()->findBlockByNumber(static_cast<int>(index));
}

QString BoxLines::line(qsizetype index) const {
    return blockAt(index).text();
}

void BoxLines::replace(qsizetype index, const QString& text) {
    const QTextBlock block = blockAt(index);
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    placeCaretAfterStepAt(cursor.position());
}

void BoxLines::append(const QString& text) {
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

void BoxLines::remove(qsizetype index) {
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

qsizetype BoxLines::findLast(const std::function<bool(QStringView)>& matches) const {
    qsizetype index = count() - 1;
    if (index < 0) {
        return -1;
    }
    // A line near the end is found block by block. Each block's text costs a
    // few searches in the document's trees, so further back the lines are read
    // from one copy of the whole text instead.
    constexpr int blocksWalked = 64;
    QTextBlock block = blockAt(index);
    for (int walked = 0; walked < blocksWalked; ++walked, block = block.previous(), --index) {
        if (index < 0) {
            return -1;
        }
        if (matches(block.text())) {
            return index;
        }
    }
    if (index < 0) {
        return -1;
    }
    // Document positions are positions in the raw text: every block but the
    // last is followed by one separator.
    const QString rawText = box_.document()->toRawText();
    QStringView before = QStringView(rawText).first(block.position() + block.length() - 1);
    for (;; --index) {
        const qsizetype lineBreak = before.lastIndexOf(separator);
        if (matches(before.sliced(lineBreak + 1))) {
            return index;
        }
        if (lineBreak < 0) {
            return -1;
        }
        before.truncate(lineBreak);
    }
}

void BoxLines::forEachLine(const std::function<void(QStringView)>& visit) const {
    const QString rawText = box_.document()->toRawText();
    const QStringView text(rawText);
    qsizetype start = 0;
    for (qsizetype stop = text.indexOf(separator); stop >= 0;
         stop = text.indexOf(separator, start)) {
        visit(text.sliced(start, stop - start));
        start = stop + 1;
    }
    // An empty piece after the last separator is the break that ends the text.
    if (start != text.size()) {
        visit(text.sliced(start));
    }
}

void BoxLines::placeCaretAfterStepAt(int position) {
    caretAfterEdit_ = position;
}
