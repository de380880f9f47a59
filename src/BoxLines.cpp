#include "BoxLines.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

BoxLines::BoxLines(QPlainTextEdit& box)
    : box_(box) {}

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
    showEditAt(cursor.position());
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
    showEditAt(endOfLine);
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
    showEditAt(cursor.position());
}

void BoxLines::clear() {
    box_.clear();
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
    const QString text = box_.document()->toRawText();
    const QStringView all(text);
    qsizetype end = block.position() + block.length() - 1;
    for (;; --index) {
        const qsizetype start =
            end == 0 ? 0 : all.lastIndexOf(QChar::ParagraphSeparator, end - 1) + 1;
        if (matches(all.sliced(start, end - start))) {
            return index;
        }
        if (start == 0) {
            return -1;
        }
        end = start - 1;
    }
}

void BoxLines::forEachLine(const std::function<void(QStringView)>& visit) const {
    const QString text = box_.document()->toRawText();
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype end = all.indexOf(QChar::ParagraphSeparator); end >= 0;
         end = all.indexOf(QChar::ParagraphSeparator, start)) {
        visit(all.sliced(start, end - start));
        start = end + 1;
    }
    // An empty piece after the last separator is the break that ends the text.
    if (start < all.size()) {
        visit(all.sliced(start));
    }
}

void BoxLines::showEditAt(int position) {
    QTextCursor caret(box_.document());
    caret.setPosition(position);
    box_.setTextCursor(caret);
    box_.ensureCursorVisible();
}
