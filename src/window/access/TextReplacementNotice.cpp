#include "window/access/TextReplacementNotice.hpp"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QPlainTextEdit>
#include <exception>

namespace {

// The box whose text events are held back, and the handler that was installed
// before (none: Qt's own bridge to the screen reader).
QObject* heldBox = nullptr;
QAccessible::UpdateHandler previousHandler = nullptr;

// A change of the text, or a move of the caret or the selection with it: a
// screen reader asks the box about each, which waits for the next piece.
bool isTextEvent(QAccessible::Event type) {
    return type == QAccessible::TextInserted || type == QAccessible::TextRemoved ||
           type == QAccessible::TextUpdated || type == QAccessible::TextCaretMoved ||
           type == QAccessible::TextSelectionChanged;
}

void holdTextChanges(QAccessibleEvent* event);

void passOn(QAccessibleEvent* event) {
    if (previousHandler != nullptr) {
        previousHandler(event);
        return;
    }
    // Qt gives an event to its bridge only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holdTextChanges);
}

void holdTextChanges(QAccessibleEvent* event) {
    if (event->object() == heldBox && isTextEvent(event->type())) {
        return;
    }
    passOn(event);
}

QString startOf(QPlainTextEdit& box) {
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&box);
    QAccessibleTextInterface* const text =
        accessible != nullptr ? accessible->textInterface() : nullptr;
    if (text == nullptr) {
        return {};
    }
    return text->text(0, std::min(text->characterCount(), TextReplacementNotice::toldCharacters));
}

} // namespace

TextReplacementNotice::TextReplacementNotice(QPlainTextEdit& box)
    : box_(&box)
    , exceptionsAtStart_(std::uncaught_exceptions()) {
    if (heldBox != nullptr) {
        box_ = nullptr;
        return;
    }
    oldStart_ = startOf(box);
    heldBox = &box;
    previousHandler = QAccessible::installUpdateHandler(holdTextChanges);
}

TextReplacementNotice::~TextReplacementNotice() {
    if (box_ == nullptr) {
        return;
    }
    QAccessible::installUpdateHandler(previousHandler);
    heldBox = nullptr;
    previousHandler = nullptr;
    if (std::uncaught_exceptions() == exceptionsAtStart_) {
        try {
            tell();
        } catch (...) {
            // The screen reader reads the new text when it next asks.
        }
    }
}

TextReplacementNotice::Unheld::Unheld(const TextReplacementNotice& notice)
    : holding_(notice.box_ != nullptr) {
    if (holding_) {
        QAccessible::installUpdateHandler(previousHandler);
    }
}

TextReplacementNotice::Unheld::~Unheld() {
    if (holding_) {
        QAccessible::installUpdateHandler(holdTextChanges);
    }
}

void TextReplacementNotice::tell() {
    // AT-SPI hears this as the start of the old text removed and the start of
    // the new one inserted.
    QAccessibleTextUpdateEvent event(box_, 0, oldStart_, startOf(*box_));
    QAccessible::updateAccessibility(&event);
}
