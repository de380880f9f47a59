#pragma once

#include "harness/InMemoryLines.hpp"

#include <QString>

class QTextDocument;

namespace harness {

// A text box's lines as tests write them, joined by CR LF (the document
// separates them by U+2029).
[[nodiscard]] QString linesJoinedByCrLf(const QTextDocument& document);

// A copy of a text box's lines, for the reference models to read.
[[nodiscard]] InMemoryLines copiedLines(const QTextDocument& document);

} // namespace harness
