#include "harness/Files.hpp"

#include <QDir>
#include <QFile>

namespace harness {

bool writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

bool TestFolder::enter() const {
    return folder_.isValid() && QDir::setCurrent(folder_.path());
}

QByteArray normalisedBreaks(QByteArrayView bytes) {
    QByteArray normalised;
    normalised.reserve(bytes.size() + 2);
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\r' && bytes[at] != '\n') {
            normalised += bytes[at];
            continue;
        }
        normalised += "\r\n";
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            ++at;
        }
    }
    if (!bytes.isEmpty() && bytes.back() != '\r' && bytes.back() != '\n') {
        normalised += "\r\n";
    }
    return normalised;
}

} // namespace harness
