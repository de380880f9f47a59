#include "FileFault.hpp"

#include "Errors.hpp"

namespace registry {

Error errorFor(FileFault fault, const QString& fileName) {
    switch (fault) {
    case FileFault::CannotCreate:
        return Error(QStringLiteral("Cannot create file ") + fileName);
    case FileFault::StreamWrite:
        return Error(QStringLiteral("Stream write error"));
    case FileFault::CannotOpen:
        return Error(QStringLiteral("Cannot open file ") + fileName);
    case FileFault::ExceedsCapacity:
        break;
    }
    return Error(QStringLiteral("Text exceeds memo capacity"));
}

} // namespace registry
