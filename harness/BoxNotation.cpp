#include "harness/BoxNotation.hpp"

#include <QTextDocument>

namespace harness {

QString linesJoinedByCrLf(const QTextDocument& document) {
    return document.toRawText().replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

InMemoryLines copiedLines(const QTextDocument& document) {
    // The document's blocks hold no CR or LF: it takes either for a break.
    return InMemoryLines(linesJoinedByCrLf(document));
}

} // namespace harness
