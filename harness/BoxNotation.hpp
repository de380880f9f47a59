#pragma once

#include <QString>

class QTextDocument;

namespace harness {

// A text box's lines as tests write them, joined by CR LF (the document
// separates them by U+2029).
[[nodiscard]] QString linesJoinedByCrLf(const QTextDocument& document);

} // namespace harness
