#include "BoxText.hpp"

#include <QTextDocument>
#include <algorithm>

QString crlfTextOf(const QTextDocument& document) {
    constexpr char16_t separator = QChar::ParagraphSeparator;
    QString text = document.toRawText();
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const auto breaks = std::count(begin, begin + text.size(), separator);
    if (breaks == 0) {
        return text;
    }
    // Widened in place from the end, so that each unit moves once and no second
    // copy of a large register is made (QString::replace of one unit by two
    // moves the rest of the text again every thousand or so breaks).
    qsizetype from = text.size();
    text.resize(from + breaks);
    char16_t* const units = reinterpret_cast<char16_t*>(text.data());
    qsizetype to = text.size();
    while (from > 0) {
        const char16_t unit = units[--from];
        if (unit == separator) {
            units[--to] = u'\n';
            units[--to] = u'\r';
        } else {
            units[--to] = unit;
        }
    }
    return text;
}

bool holdsText(const QTextDocument& document, QStringView crlfText) {
    const QString raw = document.toRawText();
    qsizetype at = 0;
    for (const QChar unit : raw) {
        if (unit == QChar::ParagraphSeparator) {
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
    return at == crlfText.size();
}
