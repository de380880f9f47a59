#include "harness/BoxNotation.hpp"

#include <QTextDocument>

namespace harness {

QString linesJoinedByCrLf(const QTextDocument& document) {
    return document.toRawText().replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

} // namespace harness
