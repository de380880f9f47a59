#include "window/controls/TextBox.hpp"

#include "window/controls/LinearWrapLayout.hpp"
#include "window/controls/ScreenFit.hpp"
#include "window/desktop/BusyCursor.hpp"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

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

namespace {

// The text with each U+2028, which the document would lay out as a break
// inside its line, made the real line break that U+2029 makes there.
QString withRealLineBreaks(QString text) {
    return text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
}

// Files come as URLs, which the plain box takes for text.
bool holdsFiles(const QMimeData& source) {
    const QList<QUrl> urls = source.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

bool TextBox::canInsertFromMimeData(const QMimeData* source) const {
    return !holdsFiles(*source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    // Qt 6.4 workaround (QTBUG-110070, mended in Qt 6.4.3 and 6.5.0):
    // QWidgetTextControl::insertFromMimeData reads formats().first() without
    // looking whether there is any, and crashes on mime data that holds
    // nothing, as an empty mouse selection or an X selection with no owner
    // give. Such data has nothing to insert.
    if (source == nullptr || source->formats().isEmpty() || holdsFiles(*source)) {
        return;
    }
    // A large paste takes the box a while.
    const BusyCursor busy;
    // The plain box takes only the text of what it is given.
    const QString text = source->text();
    if (text.contains(QChar::LineSeparator)) {
        QMimeData lines;
        lines.setText(withRealLineBreaks(text));
        QPlainTextEdit::insertFromMimeData(&lines);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TextBox::showEvent(QShowEvent* event) {
    keepFrameLinesWhole();
    QPlainTextEdit::showEvent(event);
}

void TextBox::keepFrameLinesWhole() {
    const int strip = frameStrip(devicePixelRatioF());
    setViewportMargins(strip, strip, strip, strip);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        redo();
        event->accept();
        return;
    }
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
    if (event->text().contains(QChar::LineSeparator)) {
        QKeyEvent lines(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                        event->nativeVirtualKey(), event->nativeModifiers(),
                        withRealLineBreaks(event->text()), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&lines);
        event->setAccepted(lines.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().contains(QChar::LineSeparator)) {
        QInputMethodEvent lines(event->preeditString(), event->attributes());
        lines.setCommitString(withRealLineBreaks(event->commitString()), event->replacementStart(),
                              event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&lines);
        event->setAccepted(lines.isAccepted());
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}
