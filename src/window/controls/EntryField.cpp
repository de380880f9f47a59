#include "window/controls/EntryField.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QValidator>
#include <algorithm>
#include <limits>

namespace {

quint16 keyCodeOf(int qtKey) {
    return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter ? VK_RETURN : 0;
}

// What ends a line anywhere on the way from the field to the register: the
// record box breaks its lines at LF, CR, U+2029, U+FDD0 and U+FDD1, and
// U+2028, VT, FF and NEL are line breaks to a reader.
bool isLineBreak(QChar unit) {
    switch (unit.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case 0xFDD0:
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

qsizetype firstBreak(const QString& text) {
    const auto found = std::find_if(text.cbegin(), text.cend(), isLineBreak);
    return found == text.cend() ? -1 : qsizetype(found - text.cbegin());
}

// Every change of the field's text passes here, whatever made it (typing, a
// paste by key, menu or middle button, a drop, an input method), before the
// field shows it. The text before the change holds no break, so the first
// break is in the text just put in, which ends at the caret.
class OneLine final : public QValidator {
public:
    explicit OneLine(EntryField& field)
        : QValidator(&field)
        , field_(field) {}

    State validate(QString& text, int& caret) const override {
        if (const qsizetype found = firstBreak(text); found >= 0) {
            const auto cut = int(found);
            // What followed the text put in stays; when the caret is not after
            // the break (no paste leaves it so), the rest goes with the break.
            const int keptFrom = caret > cut ? caret : int(text.size());
            text.remove(cut, keptFrom - cut);
            caret = cut;
        }
        if (text.size() > EntryField::longestText) {
            // Reported once the field has put its old text back. Called by
            // name: the functor form hands Qt a slot object that clang's
            // analyzer (cplusplus.NewDeleteLeaks) takes for a leak.
            QMetaObject::invokeMethod(&field_, "textTooLong", Qt::QueuedConnection);
            return Invalid;
        }
        return Acceptable;
    }

private:
    EntryField& field_;
};

} // namespace

EntryField::EntryField(QWidget* parent)
    : QLineEdit(parent) {
    // The length is checked by the validator, which refuses what is too long
    // instead of cutting it off unseen.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new OneLine(*this));
}

void EntryField::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        keysPressedHere_.insert(event->key());
    }
    if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        redo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EntryField::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection, where the system has one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly() && rect().contains(event->position().toPoint())) {
        deselect();
        pasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void EntryField::dropEvent(QDropEvent* event) {
    // Text moved within the field is its own, one line already.
    if (event->source() == this || !event->mimeData()->hasText() || isReadOnly()) {
        QLineEdit::dropEvent(event);
        return;
    }
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    if (insertFirstLine(event->mimeData()->text())) {
        event->acceptProposedAction();
        setFocus(Qt::MouseFocusReason);
    } else {
        event->ignore();
    }
}

void EntryField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* const menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Paste goes the way Ctrl+V goes. Qt 6.4 workaround (no
    // report: Qt 6.4.2's QLineEdit::createStandardContextMenu gives its
    // actions no object name, later Qt names Paste "edit-paste"): Paste is
    // found by the translated text Qt gives it.
    const QString pasteName = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* const action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == pasteName) {
            action->disconnect();
            connect(action, &QAction::triggered, this,
                    [this] { pasteFrom(QClipboard::Clipboard); });
        }
    }
    menu->popup(event->globalPos());
}

void EntryField::pasteFrom(QClipboard::Mode mode) {
    insertFirstLine(QGuiApplication::clipboard()->text(mode));
}

bool EntryField::insertFirstLine(QString text) {
    if (const qsizetype found = firstBreak(text); found >= 0) {
        text.truncate(found);
    }
    if (text.size() + this->text().size() - selectedText().size() > longestText) {
        // Called by name, as the validator above calls it, and for its reason.
        QMetaObject::invokeMethod(this, "textTooLong", Qt::QueuedConnection);
        return false;
    }
    insert(text);
    return true;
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
