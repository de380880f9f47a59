/*
 * Answers a screen reader's reads and edits of a QLineEdit, keeping no copy of its text or caret.
 * Text queries go by what the field displays, so a masked field gives its mask and not what was
 * typed. Offsets from the caller are clamped to that text before they reach the field, except in
 * characterRect, which answers an offset outside it with an empty rectangle. Changes go through
 * the field's selection and insert(), and only while editable() allows them.
 */
#include "window/access/AccessibleLineEdit.hpp"

#include <QLineEdit>
#include <QTextLayout>
#include <QVariant>

using accessible_text::clampedRange;
using accessible_text::Range;

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* field)
    : TextControl(field) {
    // Qt reports the objects connected to this signal as controlled by the field.
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit& AccessibleLineEdit::field() const {
    return *static_cast<QLineEdit*>(widget());
}

QString AccessibleLineEdit::shownText() const {
    return field().displayText();
}

bool AccessibleLineEdit::readOnly() const {
    return field().isReadOnly();
}

QAccessible::State AccessibleLineEdit::state() const {
    QAccessible::State state = TextControl::state();
    // Every echo mode but Normal counts, NoEcho included.
    state.passwordEdit = field().echoMode() != QLineEdit::Normal;
    return state;
}

QString AccessibleLineEdit::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) {
        return shownText();
    }
    return QAccessibleWidget::text(type);
}

void AccessibleLineEdit::setText(QAccessible::Text type, const QString& text) {
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    if (editable()) {
        // Through the field's own editing, so it is one step that Ctrl+Z takes back.
        field().selectAll();
        field().insert(text);
    }
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, so index 0 alone can name one; otherwise both offsets
    // stay 0.
    if (selectionIndex == 0 && field().hasSelectedText()) {
        *startOffset = field().selectionStart();
        *endOffset = field().selectionEnd();
    }
}

int AccessibleLineEdit::selectionCount() const {
    return field().hasSelectedText() ? 1 : 0;
}

void AccessibleLineEdit::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        field().deselect();
    }
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) {
        return;
    }
    const Range range = clampedRange(startOffset, endOffset, characterCount());
    // The field takes a start and a length: offsets 2 to 5 become start 2, length 3.
    field().setSelection(range.start, range.end - range.start);
}

int AccessibleLineEdit::cursorPosition() const {
    return field().cursorPosition();
}

void AccessibleLineEdit::setCursorPosition(int position) {
    field().setCursorPosition(std::clamp(position, 0, characterCount()));
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const {
    const Range range = clampedRange(startOffset, endOffset, characterCount());
    return shownText().mid(range.start, range.end - range.start);
}

int AccessibleLineEdit::characterCount() const {
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    return int(shownText().size());
}

QRect AccessibleLineEdit::characterRect(int offset) const {
    const QString shown = shownText();
    if (!widget()->isVisible() || offset < 0 || offset >= shown.size()) {
        return {};
    }
    // Laid out as the field lays out its text, then placed by where the field
    // shows its caret, which also tells how far the text is scrolled.
    QTextLayout layout(shown, field().font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int next = layout.nextCursorPosition(offset);
    const QRect caret = field().inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const qreal caretX = caret.left() + caret.width() / 2.0;
    // With the caret at offset 3 drawn at x 40, and the layout placing offset 3 at 24 and offset 5
    // at 38, character 5 starts at 40 + 38 - 24 = 54.
    const qreal left = caretX + line.cursorToX(offset) - line.cursorToX(cursorPosition());
    const qreal right = caretX + line.cursorToX(next) - line.cursorToX(cursorPosition());
    // In right-to-left text the next position lies to the left, hence the minimum and the absolute
    // width; the width is at least one pixel.
    QRect rect(QPoint(qRound(std::min(left, right)), caret.top()),
               QSize(std::max(qRound(std::abs(right - left)), 1), caret.height()));
    rect.moveTopLeft(field().mapToGlobal(rect.topLeft()));
    return rect;
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const {
    const QPoint local = field().mapFromGlobal(point);
    if (!field().rect().contains(local)) {
        return -1;
    }
    // Gives the caret position nearest the point, which past the end of the text is the text's
    // length.
    return field().cursorPositionAt(local);
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex) {
    const Range range = clampedRange(startIndex, endIndex, characterCount());
    // The field scrolls to keep its caret in view, so moving the caret there brings the start of
    // the range into sight.
    field().setCursorPosition(range.start);
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!editable()) {
        return;
    }
    // Through the field's own editing, so it is one step that Ctrl+Z takes back.
    const Range range = clampedRange(startOffset, endOffset, characterCount());
    field().setSelection(range.start, range.end - range.start);
    // An empty range is a plain insertion: insert() replaces whatever is selected, so no selection
    // may remain, and the caret must stand where the text goes.
    if (range.start == range.end) {
        field().deselect();
        field().setCursorPosition(range.start);
    }
    field().insert(text);
}

std::unique_ptr<accessible_text::Paragraphs> AccessibleLineEdit::paragraphs() const {
    // Built anew for each call, so it starts from the text shown at that moment.
    return std::make_unique<accessible_text::SingleLine>(shownText());
}
