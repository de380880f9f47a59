#pragma once

#include <QString>
#include <stdexcept>

namespace registry {

// An error the user sees: its message is shown by the window's error report.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);

    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The error of reading a list entry that does not exist.
[[nodiscard]] Error listIndexError(qsizetype index);

// The error report's text: a full stop is added when the last character sorts after '.'.
[[nodiscard]] QString withFullStop(const QString& message);

} // namespace registry
