#include "EntryField.hpp"

#include <QKeyEvent>
#include <limits>

quint16 virtualKeyOf(int qtKey) noexcept {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    default:
        break;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return static_cast<quint16>(qtKey);
    }
    return 0;
}

TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers) noexcept {
    TShiftState state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        state |= static_cast<TShiftState>(ShiftKey::Shift);
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        state |= static_cast<TShiftState>(ShiftKey::Alt);
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        state |= static_cast<TShiftState>(ShiftKey::Ctrl);
    }
    return state;
}

EntryField::EntryField(QWidget* parent)
    : QLineEdit(parent) {
    // A preschool number or a file name may be as long as the user makes it.
    setMaxLength(std::numeric_limits<int>::max());
}

void EntryField::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        keysPressedHere_.insert(event->key());
    }
    QLineEdit::keyPressEvent(event);
}

void EntryField::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat() || !keysPressedHere_.remove(event->key())) {
        return;
    }
    Q_EMIT keyReleased(virtualKeyOf(event->key()), shiftStateOf(event->modifiers()));
}

void EntryField::focusOutEvent(QFocusEvent* event) {
    // A key released after the focus comes back was pressed somewhere else.
    keysPressedHere_.clear();
    QLineEdit::focusOutEvent(event);
}
