#pragma once

#include "Errors.hpp"

#include <QString>

namespace registry {

// What went wrong with a record file, thrown by the file code below the two
// public calls, which tell it in the program's words with the name as typed.
enum class FileFault {
    CannotCreate, // the file cannot be written there: name, folder, permission, lock
    StreamWrite,  // writing or making the written bytes durable failed
    CannotOpen,   // the file cannot be read: name, permission, lock, kind, a read that would wait
    ExceedsCapacity, // the register is larger than the record box holds
};

struct FileFailure {
    FileFault fault;
};

// The program's message for a fault with the file named fileName.
[[nodiscard]] Error errorFor(FileFault fault, const QString& fileName);

} // namespace registry
