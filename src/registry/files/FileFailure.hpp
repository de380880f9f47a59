#pragma once

#include "registry/Errors.hpp"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace registry {

// Why a record file could not be saved or loaded, and what the file layer
// left behind, for whoever looks after the machine: QT_LOGGING_RULES or the
// journal show it; the user sees the program's own message.
Q_DECLARE_LOGGING_CATEGORY(recordFileLog)

// What went wrong with a record file, thrown by the file code below the two
// public calls, which tell it in the program's words with the name as typed.
enum class FileFailureKind {
    CannotCreate, // the file cannot be written there: name, folder, permission, lock
    StreamWrite,  // writing or making the written bytes durable failed
    CannotOpen,   // the file cannot be read: name, permission, lock, kind, a read that would wait
    ExceedsCapacity, // the register is larger than the record box holds
};

// A fault with its cause: the call that failed (or what was found instead of
// what was needed), its errno (0 for none) and the file or folder, as bytes.
struct FileFailure {
    FileFailureKind fault;
    const char* cause;
    int error;
    QByteArray path;
    bool namesFile = false; // the message names path, not the file the user named
};

// Throws the fault with its cause; path is joined with name where name is given.
[[noreturn]] void fail(FileFailureKind fault, const char* cause, int error, const QByteArray& path,
                       const QByteArray& name = {});

// The same for a fault whose message names that file (folder path joined
// with name) rather than the one the user named: another file must be looked at.
[[noreturn]] void failNamingFile(FileFailureKind fault, const char* cause, int error,
                                 const QByteArray& path, const QByteArray& name);

// The program's message for a fault with the file named fileName.
[[nodiscard]] Error errorFor(FileFailureKind fault, const QString& fileName);

// The program's message for the failure of a load or save of the file named fileName.
[[nodiscard]] Error errorFor(const FileFailure& failure, const QString& fileName);

// Logs why the operation ("save", "load") on the name (bytes as typed) failed.
void logFailure(const char* operation, const QByteArray& name, const FileFailure& failure);

// Logs a file the layer meant to remove and could not, holding what it holds.
void logLeftBehind(const QByteArray& path, const char* holding, int error);

} // namespace registry
