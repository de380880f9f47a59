#include "TextBox.hpp"

#include "BusyCursor.hpp"
#include "LinearWrapLayout.hpp"

#include <QKeyEvent>
#include <QTextDocument>
#include <cmath>

TextBox::TextBox(QWidget* parent)
    : QPlainTextEdit(parent) {
    // A document like the one QPlainTextEdit makes itself, with a layout that
    // wraps long lines in linear time.
    auto* const document = new QTextDocument(this);
    auto* const layout = new LinearWrapLayout(document);
    document->setDocumentLayout(layout);
    layout->setPaintDevice(viewport());
    document->setDefaultFont(font());
    setDocument(document);
    // Also lets Qt move the focus off the box when it is hidden.
    setTabChangesFocus(true);
    // The strip that keepFrameLinesWhole() leaves beside the text is the text's own colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    // A large paste takes the box a while.
    const BusyCursor busy;
    QPlainTextEdit::insertFromMimeData(source);
}

void TextBox::showEvent(QShowEvent* event) {
    keepFrameLinesWhole();
    QPlainTextEdit::showEvent(event);
}

void TextBox::keepFrameLinesWhole() {
    // At a fractional device pixel ratio the text area, rounded to whole device
    // pixels, can cover the last row or column of the frame around it.
    const qreal ratio = devicePixelRatioF();
    const int strip = ratio == std::floor(ratio) ? 0 : 1;
    setViewportMargins(strip, strip, strip, strip);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers().testFlag(Qt::ShiftModifier)) {
        QKeyEvent plainEnter(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                             event->nativeScanCode(), event->nativeVirtualKey(),
                             event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                             event->count());
        QPlainTextEdit::keyPressEvent(&plainEnter);
        event->setAccepted(plainEnter.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
