#include "Errors.hpp"

namespace registry {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message) {}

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
