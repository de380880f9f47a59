#include "registry/files/RewriteCopy.hpp"

#include "registry/files/FileLock.hpp"
#include "registry/files/FilePath.hpp"
#include "registry/files/FileWrites.hpp"
#include "registry/files/UniqueFd.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace registry {

namespace {

constexpr qsizetype hashDigits = 16;
constexpr qsizetype letterCount = 6;
constexpr QByteArrayView copyEnd = ".old";
// '.', six letters, '.', the new bytes' hash, '.', the old bytes' hash, ".old".
constexpr qsizetype copySuffixSize = 1 + letterCount + 1 + hashDigits + 1 + hashDigits + 4;

// Files are hashed in pieces of this size.
constexpr qsizetype hashPiece = qsizetype{1} << 20;

// A user's groups are looked up in a list of at first this many.
constexpr int usualGroupCount = 64;
// Room for the strings of a user's password file entry.
constexpr std::size_t passwdSize = 16384;

constexpr quint64 fnvOffset = 14695981039346656037ULL;
constexpr quint64 fnvPrime = 1099511628211ULL;

quint64 fnvOf(QByteArrayView bytes, quint64 hash = fnvOffset) {
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * fnvPrime;
    }
    return hash;
}

QByteArray hexOf(quint64 hash) {
    return QByteArray::number(hash, 16).rightJustified(hashDigits, '0');
}

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool allOf(QByteArrayView bytes, bool (*test)(char)) {
    return std::all_of(bytes.begin(), bytes.end(), test);
}

struct Copy {
    QByteArray name;
    QByteArray newHash;
    QByteArray oldHash;
};

// The copy that entry names beside name, if it names one.
std::optional<Copy> copyNamed(QByteArrayView entry, const QByteArray& name) {
    if (entry.size() != name.size() + copySuffixSize || !entry.startsWith(name) ||
        !entry.endsWith(copyEnd)) {
        return std::nullopt;
    }
    const QByteArrayView suffix = entry.sliced(name.size());
    constexpr qsizetype newAt = 1 + letterCount + 1;
    constexpr qsizetype oldAt = newAt + hashDigits + 1;
    if (suffix[0] != '.' || suffix[newAt - 1] != '.' || suffix[oldAt - 1] != '.' ||
        !allOf(suffix.sliced(1, letterCount), isLetterOrDigit) ||
        !allOf(suffix.sliced(newAt, hashDigits), isHexDigit) ||
        !allOf(suffix.sliced(oldAt, hashDigits), isHexDigit)) {
        return std::nullopt;
    }
    return Copy{entry.toByteArray(), suffix.sliced(newAt, hashDigits).toByteArray(),
                suffix.sliced(oldAt, hashDigits).toByteArray()};
}

// The copies beside the target, by their names.
std::vector<Copy> copiesBeside(const SaveTarget& target) {
    std::vector<Copy> copies;
    if (!rewriteCopyFits(target)) {
        return copies;
    }
    // A descriptor of its own for the listing, which closes it; the folder's
    // own is used only with the *at() calls, which its offset does not touch.
    const int listed = ::fcntl(target.folder, F_DUPFD_CLOEXEC, 0);
    DIR* const listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return copies;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::optional<Copy> copy = copyNamed(QByteArrayView(entry->d_name), target.name)) {
            copies.push_back(std::move(*copy));
        }
    }
    ::closedir(listing);
    return copies;
}

// Whether user is a member of group.
bool isMember(uid_t user, gid_t group) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> strings(passwdSize);
    if (::getpwuid_r(user, &entry, strings.data(), strings.size(), &found) != 0 ||
        found == nullptr) {
        return false;
    }
    int count = usualGroupCount;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(std::size_t(count));
    }
    groups.resize(std::size_t(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether the copy's bytes may go back into the file: its maker is this user,
// the file's owner, root, or one of the file's group where the group may write
// the file: each could have written those bytes into it anyway.
bool trusted(const struct stat& copy, const struct stat& file) {
    if (!S_ISREG(copy.st_mode) || copy.st_nlink != 1) {
        return false;
    }
    return copy.st_uid == ::geteuid() || copy.st_uid == file.st_uid || copy.st_uid == 0 ||
           ((file.st_mode & S_IWGRP) != 0 && isMember(copy.st_uid, file.st_gid));
}

} // namespace

std::optional<QByteArray> hashOfFile(int fd) {
    QByteArray piece(hashPiece, Qt::Uninitialized);
    quint64 hash = fnvOffset;
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(fd, piece.data(), std::size_t(piece.size()), offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return hexOf(hash);
        }
        hash = fnvOf(QByteArrayView(piece.constData(), count), hash);
        offset += count;
    }
}

QByteArray rewriteCopyTag(QByteArrayView newBytes, const QByteArray& oldHash) {
    return '.' + hexOf(fnvOf(newBytes)) + '.' + oldHash + copyEnd.toByteArray();
}

bool rewriteCopyFits(const SaveTarget& target) {
    return target.name.size() + copySuffixSize <= target.nameMax;
}

void recoverInterruptedRewrite(const SaveTarget& target, int original, bool writable,
                               const struct stat& originalStatus, FileFailureKind fault) {
    const std::vector<Copy> copies = copiesBeside(target);
    if (copies.empty()) {
        return;
    }
    if (copies.size() > 1) {
        failNamingFile(fault, "several copies of old registers beside it, such as", 0,
                       target.folderPath, copies.front().name);
    }
    const Copy& found = copies.front();
    const std::optional<QByteArray> hash = hashOfFile(original);
    if (!hash) {
        fail(fault, "reading a file a save had been rewriting", errno, target.folderPath,
             target.name);
    }
    // The file holds a register whole: the rewrite got to its end, or never began.
    const bool whole = *hash == found.newHash || *hash == found.oldHash;
    if (!whole) {
        const UniqueFd copy(::openat(target.folder, found.name.constData(),
                                     O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
        if (!copy.isValid() && errno == ENOENT) {
            return; // put right meanwhile by another save or load, which had the lock before
        }
        struct stat status {};
        if (!copy.isValid() || ::fstat(copy.get(), &status) != 0) {
            failNamingFile(fault, "opening the copy of an interrupted save", errno,
                           target.folderPath, found.name);
        }
        if (!trusted(status, originalStatus)) {
            failNamingFile(fault, "a copy of an interrupted save that is not to be trusted", 0,
                           target.folderPath, found.name);
        }
        const std::optional<QByteArray> copyHash = hashOfFile(copy.get());
        // A save that could not take its copy away emptied it: nothing goes back from it.
        const bool emptied = status.st_size == 0 && copyHash != found.oldHash;
        if (!emptied && copyHash != found.oldHash) {
            failNamingFile(fault, "a copy of an interrupted save that is not whole",
                           copyHash ? 0 : errno, target.folderPath, found.name);
        }
        if (!emptied && !writable) {
            failNamingFile(fault, "the old register cannot go back: the file is read-only", 0,
                           target.folderPath, found.name);
        }
        if (!emptied && (!copyContents(copy.get(), original) || !syncData(original))) {
            failNamingFile(fault, "putting back the old register from", errno, target.folderPath,
                           found.name);
        }
        if (!emptied) {
            qCWarning(recordFileLog).nospace()
                << "put back the old register from " << target.folderPath + '/' + found.name
                << ": a save that was rewriting " << target.name << " had been interrupted";
        }
    }
    if (::unlinkat(target.folder, found.name.constData(), 0) != 0 && errno != ENOENT) {
        logLeftBehind(target.folderPath + '/' + found.name, "the old register", errno);
    }
}

void recoverBeforeLoad(const QByteArray& path) {
    // Whatever stands in the way is found and reported by the load itself.
    const std::optional<QByteArray> resolved = followLinks(path);
    const std::optional<FolderEntry> entry =
        resolved ? splitPath(*resolved) : std::optional<FolderEntry>();
    if (!entry) {
        return;
    }
    const UniqueFd folder(
        ::open(entry->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!folder.isValid()) {
        return;
    }
    const SaveTarget target{folder.get(), entry->folder, entry->name, longestNameIn(folder.get())};
    struct stat named {};
    // Nothing but a regular file is opened: opening a device or a FIFO can itself do something.
    if (copiesBeside(target).empty() ||
        ::fstatat(folder.get(), entry->name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode)) {
        return;
    }
    constexpr int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    UniqueFd original(::openat(folder.get(), entry->name.constData(), O_RDWR | flags));
    // A file this user may only read is loaded as it is where it holds a register whole.
    const bool writable = original.isValid();
    if (!writable && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        original = UniqueFd(::openat(folder.get(), entry->name.constData(), O_RDONLY | flags));
    }
    struct stat status {};
    if (!original.isValid() || ::fstat(original.get(), &status) != 0) {
        fail(FileFailureKind::CannotOpen,
             "openat to look at a file beside a copy of its old register", errno, target.folderPath,
             target.name);
    }
    if (!sameFile(named, status)) {
        fail(FileFailureKind::CannotOpen, "fstat: another file under the name meanwhile", 0,
             target.folderPath, target.name);
    }
    if (const char* const refused =
            lockWholeFile(original.get(), writable ? LockKind::Exclusive : LockKind::Shared)) {
        fail(FileFailureKind::CannotOpen, refused, errno, target.folderPath, target.name);
    }
    recoverInterruptedRewrite(target, original.get(), writable, status,
                              FileFailureKind::CannotOpen);
}

} // namespace registry
