#pragma once

#include "registry/files/StopSwitch.hpp"

#include <QByteArray>

namespace registry {

// Reads the whole regular file that path names (bytes as typed), holding a
// shared lock on it meanwhile. Never waits: not for a FIFO's writer, not for
// another program's lock, not for a file whose reads would block (some /proc
// and tracefs files); those are CannotOpen. A file larger than limit is
// ExceedsCapacity before a byte is read. The bytes are the file's whole
// length at one moment: a file that changes size while it is read is read
// again, and refused (CannotOpen) when it keeps changing. A name no file can
// have (a NUL byte in it) is CannotOpen before anything is looked up. Throws
// FileFailure; Stopped when stop is asked, looked at between the pieces read.
[[nodiscard]] QByteArray readWholeFile(const QByteArray& path, qint64 limit,
                                       const StopSwitch& stop);

} // namespace registry
