#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace registry {

// An error the user sees: its message is shown by the window's error report.
class Error : public std::exception {
public:
    explicit Error(QString message) noexcept;

    const QString& message() const noexcept { return message_; }
    // The message in UTF-8, made on first use: only code that knows no better
    // than std::exception asks for it.
    const char* what() const noexcept override;

private:
    QString message_;
    mutable QByteArray utf8_;
};

// The error of reading a list entry that does not exist.
[[nodiscard]] Error listIndexError(qsizetype index);

// The error report's text: a full stop is added when the last character sorts after '.'.
[[nodiscard]] QString withFullStop(const QString& message);

} // namespace registry
