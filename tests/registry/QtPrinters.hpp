/*
 * Gives GoogleTest readable output for Qt strings and byte arrays: it finds these PrintTo
 * overloads by argument type when a comparison fails.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdio>
#include <ostream>

// Failure messages show every code unit and byte, so escapes and breaks stand out.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"';
    for (const QChar unit : text) {
        const char16_t value = unit.unicode();
        if (value >= 0x20 && value < 0x7F) {
            *out << static_cast<char>(value);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned{value});
            *out << buffer;
        }
    }
    *out << '"';
}

inline void PrintTo(QStringView text, std::ostream* out) {
    PrintTo(text.toString(), out);
}

// Longer data is cut after 64 bytes and marked with dots.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '[' << bytes.left(64).toHex(' ').toStdString() << (bytes.size() > 64 ? " ...]" : "]");
}
