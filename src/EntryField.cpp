#include "EntryField.hpp"

#include <QKeyEvent>
#include <limits>

namespace {

quint16 keyCodeOf(int qtKey) {
    return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter ? VK_RETURN : 0;
}

} // namespace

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
    Q_EMIT keyReleased(keyCodeOf(event->key()), event->modifiers());
}

void EntryField::focusOutEvent(QFocusEvent* event) {
    // A key released after the focus comes back was pressed somewhere else.
    keysPressedHere_.clear();
    QLineEdit::focusOutEvent(event);
}
