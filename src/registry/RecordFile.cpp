#include "RecordFile.hpp"

#include "ByteTextCore.hpp"
#include "Errors.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace registry {

namespace {

// What ends each line of the text.
constexpr char16_t lineFeed = u'\n';
constexpr char16_t carriageReturn = u'\r';

// A save by another program may rename a new file over the one just locked;
// the lock is then taken again on the file the name now shows, this often.
constexpr int lockAttempts = 10;

// The first read buffer when the file's size says little (an empty file).
constexpr qsizetype smallestReadBuffer = 4096;

// Owns a file descriptor and closes it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept
        : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool isValid() const noexcept { return fd_ >= 0; }

    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            // On Linux the descriptor is gone even when close() reports EINTR.
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

registry::Error cannotCreate(const QString& fileName) {
    return registry::Error(QStringLiteral("Cannot create file ") + fileName);
}

registry::Error cannotOpen(const QString& fileName) {
    return registry::Error(QStringLiteral("Cannot open file ") + fileName);
}

registry::Error streamWriteError() {
    return registry::Error(QStringLiteral("Stream write error"));
}

registry::Error exceedsCapacity() {
    return registry::Error(QStringLiteral("Text exceeds memo capacity"));
}

bool sameFile(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

enum class LockResult {
    Locked,  // the file is open and locked
    Missing, // no file has the name
    Refused, // the file is not a regular file, is locked by someone else or cannot be opened
};

struct LockedFile {
    UniqueFd fd;
    struct stat status {};
};

// Opens the regular file at path without blocking (a FIFO would wait for a
// writer) and takes flock(lockKind) on it without waiting. The lock is checked
// to be on the file the name still shows.
LockResult openLocked(const QByteArray& path, int lockKind, LockedFile& file) {
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd.isValid()) {
            return errno == ENOENT ? LockResult::Missing : LockResult::Refused;
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            return LockResult::Refused;
        }
        if (::flock(fd.get(), lockKind | LOCK_NB) != 0) {
            return LockResult::Refused;
        }
        struct stat named {};
        if (::stat(path.constData(), &named) == 0 && sameFile(opened, named)) {
            file.fd = std::move(fd);
            file.status = opened;
            return LockResult::Locked;
        }
    }
    return LockResult::Refused;
}

// Makes the rename that put the file in place durable. A failure changes
// nothing the user can act on (the new file is already there), so it is not
// reported.
void syncFolderOf(const QString& fileName) {
    const QFileInfo info(fileName);
    // The saved file sits next to the end of any symlink chain, like its temporary file did.
    const QString canonical = info.canonicalFilePath();
    const QString folder =
        canonical.isEmpty() ? info.absolutePath() : QFileInfo(canonical).absolutePath();
    const UniqueFd fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isValid()) {
        ::fsync(fd.get());
    }
}

enum class ReadResult { Done, Failed };

// Reads until end of file, but no more than limit bytes, into bytes; sizeHint
// is the size the buffer starts with (it grows as needed).
ReadResult readAtMost(int fd, qsizetype limit, qsizetype sizeHint, QByteArray& bytes) {
    bytes.resize(std::clamp(sizeHint, std::min(smallestReadBuffer, limit), limit));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled == limit) {
                break;
            }
            bytes.resize(std::min(limit, filled * 2));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::Failed;
        }
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.truncate(filled);
    return ReadResult::Done;
}

} // namespace

QByteArray recordBytesFromText(QStringView text) {
    // The text already breaks its lines with CR LF, and a CR or LF on its own is
    // part of a line, so every unit is encoded as it stands; only a last line
    // without a break gets one.
    //
    // Plain text needs about a byte per unit, so the buffer starts at that and
    // grows only before a piece that might not fit (no unit takes more than
    // three bytes): sizing the text exactly first would walk it twice.
    constexpr qsizetype pieceSize = 4096;
    QByteArray bytes(text.size() + text.size() / 16 + 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = std::min(start + pieceSize, text.size());
        // A surrogate pair is encoded whole, so no piece ends between its halves.
        if (end < text.size() && QChar::isHighSurrogate(text[end - 1].unicode())) {
            ++end;
        }
        const qsizetype used = out - bytes.constData();
        const qsizetype room = used + 3 * (end - start) + 2;
        if (room > bytes.size()) {
            bytes.resize(std::max(room, 2 * bytes.size()));
            out = bytes.data() + used;
        }
        out = encodeInto(text.sliced(start, end - start), out);
        start = end;
    }
    if (!text.isEmpty() && !text.endsWith(u"\r\n")) {
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QString textFromRecordBytes(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    // A byte gives at most one code unit and a CR LF two, so the text fits in as
    // many units as bytes; a lone CR or LF becomes two units, for which the
    // text grows as it must (a file of LF-ended lines needs a few per cent).
    QString text(bytes.size() + bytes.size() / 16 + 2, Qt::Uninitialized);
    auto* begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        // A line is decoded with room for all the bytes left, and its break after it.
        const qsizetype used = out - begin;
        const qsizetype needed = used + (end - p) + 2;
        if (needed > text.size()) {
            text.resize(std::max(needed, text.size() + text.size() / 2));
            begin = reinterpret_cast<char16_t*>(text.data());
            out = begin + used;
        }
        const char* const lineEnd = decodeLineInto(p, end, out);
        if (lineEnd == end) {
            break;
        }
        *out++ = carriageReturn;
        *out++ = lineFeed;
        p = lineEnd + 1;
        if (*lineEnd == '\r' && p != end && *p == '\n') {
            ++p;
        }
    }
    text.truncate(out - begin);
    if (text.size() < bytes.size() - bytes.size() / 8) {
        text.squeeze();
    }
    return text;
}

void saveRecordFile(const QString& fileName, QStringView text) {
    if (fileName.isEmpty()) {
        throw cannotCreate(fileName);
    }
    const QByteArray bytes = recordBytesFromText(text);

    // The file being replaced stays locked until the new one has taken its name.
    LockedFile existing;
    if (openLocked(QFile::encodeName(fileName), LOCK_EX, existing) == LockResult::Refused) {
        throw cannotCreate(fileName);
    }

    QSaveFile saveFile(fileName);
    if (!saveFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw cannotCreate(fileName);
    }
    // The new file is locked from before the rename until after it, so no
    // reader sees it half-way. The lock belongs to the open file, which this
    // copy of the descriptor keeps after QSaveFile closes its own.
    const UniqueFd newFileLock(::fcntl(saveFile.handle(), F_DUPFD_CLOEXEC, 0));
    if (!newFileLock.isValid() || ::flock(newFileLock.get(), LOCK_EX | LOCK_NB) != 0) {
        saveFile.cancelWriting();
        throw cannotCreate(fileName);
    }

    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 count = saveFile.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            // The temporary file is removed when saveFile goes.
            saveFile.cancelWriting();
            throw streamWriteError();
        }
        written += count;
    }
    if (!saveFile.commit()) {
        throw streamWriteError();
    }
    syncFolderOf(fileName);
}

QString loadRecordFile(const QString& fileName) {
    if (fileName.isEmpty()) {
        throw cannotOpen(fileName);
    }
    LockedFile file;
    if (openLocked(QFile::encodeName(fileName), LOCK_SH, file) != LockResult::Locked) {
        throw cannotOpen(fileName);
    }
    if (file.status.st_size > RecordBoxCapacity) {
        throw exceedsCapacity();
    }
    const int flags = ::fcntl(file.fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw cannotOpen(fileName);
    }
    // One byte past the capacity tells a file that grew since fstat() from one that fits.
    QByteArray bytes;
    if (readAtMost(file.fd.get(), RecordBoxCapacity + 1, qsizetype(file.status.st_size) + 1,
                   bytes) != ReadResult::Done) {
        throw cannotOpen(fileName);
    }
    if (bytes.size() > RecordBoxCapacity) {
        throw exceedsCapacity();
    }
    return textFromRecordBytes(bytes);
}

} // namespace registry
