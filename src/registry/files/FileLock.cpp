/*
 * Locks an open file in two steps, flock() and then a record lock, stopping at the first refusal.
 */
#include "registry/files/FileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>

namespace registry {

const char* lockWholeFile(int fd, LockKind kind) {
    const bool exclusive = kind == LockKind::Exclusive;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        return exclusive ? "flock(LOCK_EX)" : "flock(LOCK_SH)";
    }
    // The braces zero l_pid too: F_OFD_SETLK fails with EINVAL otherwise.
    struct flock range {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0; // to the end, however long the file grows
    // A refusal here leaves the flock() held until the caller closes the file.
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        return exclusive ? "fcntl(F_OFD_SETLK, F_WRLCK)" : "fcntl(F_OFD_SETLK, F_RDLCK)";
    }
    return nullptr;
}

} // namespace registry
