#include "registry/files/FileFailure.hpp"

#include "registry/ByteText.hpp"
#include "registry/Errors.hpp"

#include <QDebug>
#include <cstring>

namespace registry {

Q_LOGGING_CATEGORY(recordFileLog, "preschooltoys.file", QtInfoMsg)

namespace {

// "EACCES (Permission denied)", or nothing for no errno.
QByteArray describeError(int error) {
    if (error == 0) {
        return {};
    }
    const char* const name = ::strerrorname_np(error);
    const QByteArray known =
        name != nullptr ? QByteArray(name) : "errno " + QByteArray::number(error);
    return known + " (" + ::strerror(error) + ')';
}

} // namespace

void fail(FileFailureKind fault, const char* cause, int error, const QByteArray& path,
          const QByteArray& name) {
    throw FileFailure{fault, cause, error, name.isEmpty() ? path : path + '/' + name};
}

void failNamingFile(FileFailureKind fault, const char* cause, int error, const QByteArray& path,
                    const QByteArray& name) {
    throw FileFailure{fault, cause, error, path + '/' + name, true};
}

Error errorFor(const FileFailure& failure, const QString& fileName) {
    return errorFor(failure.fault, failure.namesFile ? decodeText(failure.path) : fileName);
}

Error errorFor(FileFailureKind fault, const QString& fileName) {
    switch (fault) {
    case FileFailureKind::CannotCreate:
        return Error(QStringLiteral("Cannot create file ") + fileName);
    case FileFailureKind::StreamWrite:
        return Error(QStringLiteral("Stream write error"));
    case FileFailureKind::CannotOpen:
        return Error(QStringLiteral("Cannot open file ") + fileName);
    case FileFailureKind::ExceedsCapacity:
        break;
    }
    return Error(QStringLiteral("Text exceeds memo capacity"));
}

void logFailure(const char* operation, const QByteArray& name, const FileFailure& failure) {
    // QDebug quotes byte arrays and escapes every byte that is not printable.
    QString line;
    QDebug(&line).nospace() << operation << ' ' << name << " failed: " << failure.cause;
    if (failure.path != name) {
        QDebug(&line).nospace() << ' ' << failure.path;
    }
    if (failure.error != 0) {
        line += QStringLiteral(": ") + QString::fromLatin1(describeError(failure.error));
    }
    qCWarning(recordFileLog).noquote() << line;
}

void logLeftBehind(const QByteArray& path, const char* holding, int error) {
    QString line;
    QDebug(&line).nospace() << "left behind " << path << ", holding " << holding;
    if (error != 0) {
        line += QStringLiteral(": ") + QString::fromLatin1(describeError(error));
    }
    qCWarning(recordFileLog).noquote() << line;
}

} // namespace registry
