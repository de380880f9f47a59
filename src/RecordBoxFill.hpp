#pragma once

#include <QStringView>

class QPlainTextEdit;
class QWidget;

// Replaces the box's text with crlfText (lines joined by CR LF), as
// QPlainTextEdit::setPlainText does, but in pieces: the window stays painted
// meanwhile, and a fill that takes more than half a second shows its progress
// in a modal dialog over window, which takes no other input until the box
// holds the text. The undo history starts afresh.
void fillRecordBox(QPlainTextEdit& box, QStringView crlfText, QWidget& window);
