#include "registry/files/FileWrites.hpp"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace registry {

namespace {

// No write() takes more than this at once on Linux anyway.
constexpr qsizetype largestWrite = qsizetype{1} << 30;

// Copies go through a buffer of this size.
constexpr qsizetype copyPiece = qsizetype{1} << 20;

// Writes all of bytes through write(data, size, done), one call of write()
// or pwrite() that has done bytes written before it, again where a signal
// cut it short.
template <typename Write> bool writeWhole(QByteArrayView bytes, Write write) {
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count =
            write(bytes.data() + written,
                  std::size_t(std::min(bytes.size() - written, largestWrite)), written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            errno = count == 0 ? EIO : errno;
            return false;
        }
        written += count;
    }
    return true;
}

// Makes the call again while a signal cuts it short; whether it succeeded.
template <typename Call> bool retried(Call call) {
    int result = 0;
    do {
        result = call();
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

bool writeAll(int fd, QByteArrayView bytes) {
    return writeWhole(bytes, [fd](const char* data, std::size_t size, qsizetype /*done*/) {
        return ::write(fd, data, size);
    });
}

bool writeAll(int fd, QByteArrayView bytes, const StopSwitch& stop) {
    for (qsizetype start = 0; start < bytes.size(); start += stoppablePiece) {
        stop.check();
        if (!writeAll(fd, bytes.sliced(start, std::min(stoppablePiece, bytes.size() - start)))) {
            return false;
        }
    }
    return true;
}

bool writeAllAt(int fd, QByteArrayView bytes, off_t offset) {
    return writeWhole(bytes, [fd, offset](const char* data, std::size_t size, qsizetype done) {
        return ::pwrite(fd, data, size, offset + done);
    });
}

bool copyContents(int from, int to) {
    QByteArray piece(copyPiece, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t count = ::pread(from, piece.data(), std::size_t(piece.size()), offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return ::ftruncate(to, offset) == 0;
        }
        if (!writeAllAt(to, QByteArrayView(piece.constData(), count), offset)) {
            return false;
        }
        offset += count;
    }
}

bool syncData(int fd) {
    return retried([fd] { return ::fdatasync(fd); });
}

bool syncAll(int fd) {
    return retried([fd] { return ::fsync(fd); });
}

} // namespace registry
