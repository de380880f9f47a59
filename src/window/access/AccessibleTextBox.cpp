#include "window/access/AccessibleTextBox.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace accessible_text {

int DocumentParagraphs::length() const {
    // The document counts the break after its last block too.
    return document_.characterCount() - 1;
}

Paragraph DocumentParagraphs::paragraphAt(int offset, bool withLines) const {
    const QTextBlock block = document_.findBlock(offset);
    Paragraph paragraph{block.position(), block.text(), {}};
    const bool last = !block.next().isValid();
    if (!last) {
        paragraph.text += QLatin1Char('\n');
    }
    if (!withLines) {
        return paragraph;
    }
    // The lines of the block as it is laid out (the box lays out each block
    // as it changes). A block not laid out is taken as one line: a query
    // never lays a block out, which for one long line can take minutes.
    const int length = int(paragraph.text.size());
    int start = 0;
    if (const QTextLayout* const layout = block.layout()) {
        for (int index = 0; index + 1 < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            const int end = std::clamp(line.textStart() + line.textLength(), start, length);
            paragraph.lines.push_back(Range{start, end});
            start = end;
        }
    }
    // The last line takes the rest, the break included.
    paragraph.lines.push_back(Range{start, length});
    return paragraph;
}

QString DocumentParagraphs::text(Range range) const {
    QString text;
    text.reserve(range.end - range.start);
    for (QTextBlock block = document_.findBlock(range.start);
         block.isValid() && block.position() < range.end; block = block.next()) {
        const int from = std::max(range.start - block.position(), 0);
        const int to = range.end - block.position();
        const QString blockText = block.text();
        text += QStringView(blockText).mid(from,
                                           std::max(std::min(to, int(blockText.size())) - from, 0));
        if (to > blockText.size() && block.next().isValid()) {
            text += QLatin1Char('\n');
        }
    }
    return text;
}

} // namespace accessible_text

using accessible_text::clampedPiece;
using accessible_text::clampedRange;
using accessible_text::Range;

AccessibleTextBox::AccessibleTextBox(QPlainTextEdit* box)
    : TextControl(box)
    , shown_(std::make_unique<ShownBlocks>(*box)) {}

AccessibleTextBox::~AccessibleTextBox() = default;

QPlainTextEdit& AccessibleTextBox::box() const {
    return *static_cast<QPlainTextEdit*>(widget());
}

QTextDocument& AccessibleTextBox::document() const {
    return *box().document();
}

bool AccessibleTextBox::readOnly() const {
    return box().isReadOnly();
}

QAccessible::State AccessibleTextBox::state() const {
    QAccessible::State state = TextControl::state();
    state.multiLine = true;
    return state;
}

void AccessibleTextBox::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = box().textCursor();
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int AccessibleTextBox::selectionCount() const {
    return box().textCursor().hasSelection() ? 1 : 0;
}

void AccessibleTextBox::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        QTextCursor cursor = box().textCursor();
        cursor.clearSelection();
        box().setTextCursor(cursor);
    }
}

void AccessibleTextBox::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        const Range range = clampedRange(startOffset, endOffset, characterCount());
        placeCursor(range.start, range.end);
    }
}

void AccessibleTextBox::placeCursor(int anchor, int position) {
    QTextCursor cursor(&document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    box().setTextCursor(cursor);
}

int AccessibleTextBox::cursorPosition() const {
    return box().textCursor().position();
}

void AccessibleTextBox::setCursorPosition(int position) {
    const int at = std::clamp(position, 0, characterCount());
    placeCursor(at, at);
}

QString AccessibleTextBox::text(int startOffset, int endOffset) const {
    return paragraphs()->text(clampedPiece(startOffset, endOffset, characterCount()));
}

int AccessibleTextBox::characterCount() const {
    return document().characterCount() - 1;
}

QRect AccessibleTextBox::characterRect(int offset) const {
    const Range shown = shown_->offsets();
    if (offset < shown.start || offset >= shown.end || offset >= characterCount()) {
        return {};
    }
    // Where the box shows its caret before the character, as wide as the
    // character is on its line; a character off screen has no place (asking
    // for one would lay its block out, which can take minutes for one long
    // line, and for every line of a long register when a range is asked).
    QTextCursor cursor(&document());
    cursor.setPosition(offset);
    const QTextBlock block = cursor.block();
    const QTextLayout* const layout = block.layout();
    if (layout == nullptr || layout->lineCount() == 0) {
        return {};
    }
    const QRect caret = box().cursorRect(cursor);
    const int inBlock = offset - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    qreal width = 0;
    if (line.isValid()) {
        const int next = layout->nextCursorPosition(inBlock);
        width = std::abs(line.cursorToX(next) - line.cursorToX(inBlock));
    }
    // A line break has no width of its own; it is shown one pixel wide.
    QRect rect(caret.topLeft(), QSize(std::max(qRound(width), 1), caret.height()));
    if (!box().viewport()->rect().intersects(rect)) {
        return {};
    }
    rect.moveTopLeft(box().viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int AccessibleTextBox::offsetAtPoint(const QPoint& point) const {
    const QPoint local = box().viewport()->mapFromGlobal(point);
    if (!box().isVisible() || !box().viewport()->rect().contains(local)) {
        return -1;
    }
    return box().cursorForPosition(local).position();
}

void AccessibleTextBox::scrollToSubstring(int startIndex, int endIndex) {
    const Range range = clampedRange(startIndex, endIndex, characterCount());
    placeCursor(range.start, range.start);
    box().ensureCursorVisible();
}

void AccessibleTextBox::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!editable()) {
        return;
    }
    // One edit of the document, which Ctrl+Z takes back as one step; every
    // line break a new line, as the box makes of Enter and Shift+Enter.
    const Range range = clampedRange(startOffset, endOffset, characterCount());
    QTextCursor cursor(&document());
    cursor.setPosition(range.start);
    cursor.setPosition(range.end, QTextCursor::KeepAnchor);
    cursor.insertText(QString(text).replace(QChar::LineSeparator, QLatin1Char('\n')));
    box().setTextCursor(cursor);
}

std::unique_ptr<accessible_text::Paragraphs> AccessibleTextBox::paragraphs() const {
    return std::make_unique<accessible_text::DocumentParagraphs>(document());
}
