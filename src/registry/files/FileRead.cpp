#include "registry/files/FileRead.hpp"

#include "registry/files/FileFailure.hpp"
#include "registry/files/FileLock.hpp"
#include "registry/files/FilePath.hpp"
#include "registry/files/RewriteCopy.hpp"
#include "registry/files/UniqueFd.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace registry {

namespace {

// A save by another program may rename a new file over the one just opened;
// the name is then opened again, this often.
constexpr int openAttempts = 10;

// A file whose size changes while it is read is read this often in all.
constexpr int readAttempts = 3;

// Opens and locks the regular file path names. Nothing else is opened:
// opening a device or a FIFO can itself do something, or wait.
UniqueFd openLocked(const QByteArray& path) {
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        struct stat named {};
        if (::stat(path.constData(), &named) != 0) {
            fail(FileFailureKind::CannotOpen, "stat", errno, path);
        }
        if (!S_ISREG(named.st_mode)) {
            fail(FileFailureKind::CannotOpen, "stat: not a regular file", 0, path);
        }
        // O_NONBLOCK stays set: a regular file whose reads would wait then fails them at once.
        UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.isValid()) {
            fail(FileFailureKind::CannotOpen, "open", errno, path);
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0) {
            fail(FileFailureKind::CannotOpen, "fstat", errno, path);
        }
        if (!S_ISREG(opened.st_mode)) {
            fail(FileFailureKind::CannotOpen, "fstat: not a regular file", 0, path);
        }
        if (const char* const refused = lockWholeFile(fd.get(), LockKind::Shared)) {
            fail(FileFailureKind::CannotOpen, refused, errno, path);
        }
        // The file locked must be the file the name shows.
        struct stat locked {};
        if (::stat(path.constData(), &locked) == 0 && sameFile(locked, opened)) {
            return fd;
        }
    }
    fail(FileFailureKind::CannotOpen, "stat: other files in turn under the name", 0, path);
}

// Reads in pieces of at most this many bytes, looking at the stop between them.
constexpr qsizetype readPiece = qsizetype{4} << 20;

// Reads from the start up to wanted bytes, or to the end if it comes first.
QByteArray readFromStart(int fd, qint64 wanted, const QByteArray& path, const StopSwitch& stop) {
    QByteArray bytes(qsizetype(wanted), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        stop.check();
        const ssize_t count =
            ::pread(fd, bytes.data() + filled,
                    std::size_t(std::min(bytes.size() - filled, readPiece)), off_t(filled));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // EAGAIN included: a read that would wait is no record file.
            fail(FileFailureKind::CannotOpen, "pread", errno, path);
        }
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

bool sameSizeAndTime(const struct stat& first, const struct stat& second) {
    return first.st_size == second.st_size && first.st_mtim.tv_sec == second.st_mtim.tv_sec &&
           first.st_mtim.tv_nsec == second.st_mtim.tv_nsec;
}

} // namespace

QByteArray readWholeFile(const QByteArray& path, qint64 limit, const StopSwitch& stop) {
    if (!couldNameAFile(path)) {
        fail(FileFailureKind::CannotOpen, "a name no file can have:", 0, path);
    }
    stop.check();
    recoverBeforeLoad(path);
    stop.check();
    const UniqueFd fd = openLocked(path);
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        struct stat before {};
        if (::fstat(fd.get(), &before) != 0) {
            fail(FileFailureKind::CannotOpen, "fstat", errno, path);
        }
        if (before.st_size > limit) {
            fail(FileFailureKind::ExceedsCapacity, "fstat: larger than the record box holds", 0,
                 path);
        }
        // One byte more than the size tells a file that grew from one that did not.
        QByteArray bytes = readFromStart(fd.get(), qint64(before.st_size) + 1, path, stop);
        struct stat after {};
        if (::fstat(fd.get(), &after) != 0) {
            fail(FileFailureKind::CannotOpen, "fstat", errno, path);
        }
        if (bytes.size() == before.st_size && sameSizeAndTime(before, after)) {
            return bytes;
        }
    }
    fail(FileFailureKind::CannotOpen, "fstat: the size changed while it was read", 0, path);
}

} // namespace registry
