#pragma once

#include "registry/files/StopSwitch.hpp"

#include <QByteArrayView>
#include <sys/types.h>

// Writing and syncing whole files through descriptors, every call's result
// checked. Each returns false on the first failure, with errno set.
namespace registry {

// Writes all of bytes at the descriptor's offset.
[[nodiscard]] bool writeAll(int fd, QByteArrayView bytes);

// The same in pieces of stoppablePiece bytes, throwing Stopped when stop is
// asked before a piece.
inline constexpr qsizetype stoppablePiece = qsizetype{4} << 20;
[[nodiscard]] bool writeAll(int fd, QByteArrayView bytes, const StopSwitch& stop);

// Writes all of bytes at offset, leaving the descriptor's offset as it was.
[[nodiscard]] bool writeAllAt(int fd, QByteArrayView bytes, off_t offset);

// Copies every byte of from, read from its start, to to from its start; to
// is then cut to the length copied.
[[nodiscard]] bool copyContents(int from, int to);

// fdatasync(): the file's bytes, and what is needed to read them back, on disk.
[[nodiscard]] bool syncData(int fd);

// fsync(): for a folder, its entries (a created or renamed name) on disk.
[[nodiscard]] bool syncAll(int fd);

} // namespace registry
