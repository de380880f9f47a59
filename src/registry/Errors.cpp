#include "registry/Errors.hpp"

#include <new>
#include <utility>

namespace registry {

Error::Error(QString message) noexcept
    : message_(std::move(message)) {}

const char* Error::what() const noexcept {
    if (utf8_.isEmpty() && !message_.isEmpty()) {
        try {
            utf8_ = message_.toUtf8();
        } catch (const std::bad_alloc&) {
            return "registry::Error (out of memory for its message)";
        }
    }
    return utf8_.constData();
}

Error listIndexError(qsizetype index) {
    return Error(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString withFullStop(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

} // namespace registry
