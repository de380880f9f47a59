#pragma once

#include <sys/stat.h>

namespace registry {

enum class LockKind { Shared, Exclusive };

// Takes, without waiting, each kind of whole-file lock that other programs
// take: flock() and an open-file-description record lock, which conflicts
// with other processes' fcntl() and lockf() locks (the two families ignore
// each other). Both belong to the open file and go when its last descriptor
// closes. An exclusive lock needs the file open for writing, a shared one for
// reading. Returns nullptr once both are held, else the call that failed
// (errno tells why: EAGAIN for a lock held elsewhere).
[[nodiscard]] const char* lockWholeFile(int fd, LockKind kind);

// Whether two stat() results are of one file.
[[nodiscard]] inline bool sameFile(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace registry
