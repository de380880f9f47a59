/*
 * Converts a document to CR LF text, or compares it with such text without building that copy.
 */
#include "BoxText.hpp"

#include <QTextDocument>

QString crlfTextOf(const QTextDocument& document) {
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

bool holdsText(const QTextDocument& document, QStringView crlfText) {
    const QString raw = document.toRawText();
    qsizetype at = 0;
    for (const QChar unit : raw) {
        if (unit == QChar::ParagraphSeparator) {
            // Here at never exceeds the text's size, so sliced stays in range even at the end.
            if (!crlfText.sliced(at).startsWith(u"\r\n")) {
                return false;
            }
            at += 2;
        } else {
            if (at == crlfText.size() || crlfText[at] != unit) {
                return false;
            }
            ++at;
        }
    }
    // Leftover text is a mismatch: document "a" against "ab" ends with at 1, not 2.
    return at == crlfText.size();
}
