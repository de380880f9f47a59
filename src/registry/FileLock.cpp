#include "FileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>

namespace registry {

bool lockWholeFile(int fd, LockKind kind) {
    const bool exclusive = kind == LockKind::Exclusive;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        return false;
    }
    struct flock range {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0; // to the end, however long the file grows
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

} // namespace registry
