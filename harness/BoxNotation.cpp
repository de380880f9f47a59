#include "harness/BoxNotation.hpp"

#include <QTextDocument>

namespace harness {

QString linesJoinedByCrLf(const QTextDocument& document) {
    return document.toRawText().replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

TextLines copiedLines(const QTextDocument& document) {
    // The document's blocks hold no CR or LF: it takes either for a break.
    return TextLines(linesJoinedByCrLf(document));
}

} // namespace harness
