#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

// The record box's text as the registry speaks it, lines joined by CR LF; the
// document joins its lines (blocks) by U+2029.

[[nodiscard]] QString crlfTextOf(const QTextDocument& document);

// Whether the document holds exactly this CR LF text, without a copy of either.
[[nodiscard]] bool holdsText(const QTextDocument& document, QStringView crlfText);
