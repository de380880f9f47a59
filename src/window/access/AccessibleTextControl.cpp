/*
 * Holds what the one-line and multi-line text controls share: their state, the interfaces they
 * offer, and the edits that reduce to setSelection and replaceText, which the derived classes
 * carry out on their widgets.
 */
#include "window/access/AccessibleTextControl.hpp"

#include <QWidget>
#include <algorithm>

namespace accessible_text {

TextControl::TextControl(QWidget* control)
    : QAccessibleWidget(control, QAccessible::EditableText) {}

bool TextControl::editable() const {
    return !readOnly() && widget()->isVisible();
}

void* TextControl::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
    case QAccessible::TextInterface:
        // Each cast yields the address of that base within the object, which can differ from this;
        // the caller gets a bare void pointer and cannot adjust it.
        return static_cast<QAccessibleTextInterface*>(this);
    case QAccessible::EditableTextInterface:
        return static_cast<QAccessibleEditableTextInterface*>(this);
    default:
        return QAccessibleWidget::interface_cast(type);
    }
}

QAccessible::State TextControl::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !readOnly();
    state.readOnly = readOnly();
    state.selectableText = true;
    return state;
}

void TextControl::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

QString TextControl::attributes(int offset, int* startOffset, int* endOffset) const {
    // The offset just past the last character is valid too, since the caret can stand there. The
    // whole text is one run without attributes.
    if (offset < 0 || offset > characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void TextControl::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void TextControl::insertText(int offset, const QString& text) {
    const int at = std::clamp(offset, 0, characterCount());
    replaceText(at, at, text);
}

} // namespace accessible_text
