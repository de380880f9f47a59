#pragma once

#include <QString>
#include <QStringView>

namespace registry {

// 1-based position of the first occurrence of needle in text; 0 when it does not
// occur or when either is empty, so an empty needle is never found.
[[nodiscard]] qsizetype TextPos(QStringView needle, QStringView text) noexcept;

// Deletes count characters starting at the 1-based position; out-of-range parts are ignored.
void deleteChars(QString& text, qsizetype position, qsizetype count);

} // namespace registry
