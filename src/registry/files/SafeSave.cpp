#include "registry/files/SafeSave.hpp"

#include "registry/files/FileFailure.hpp"
#include "registry/files/FileLock.hpp"
#include "registry/files/FilePath.hpp"
#include "registry/files/RewriteCopy.hpp"
#include "registry/files/SaveSteps.hpp"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace registry {

namespace {

// Another program's save may rename a new file over the one just opened; the
// name is then looked up again, this often.
constexpr int lookUpAttempts = 10;

// Names of fresh files beside the target are tried this often.
constexpr int nameAttempts = 100;

// Whether names in the folder can be removed and renamed away: an append-only
// folder (chattr +a) takes new names and keeps them, so a save there could
// neither rename its new file over the old one nor take it away again. A file
// system without inode flags has none.
bool folderLetsNamesGo(int folder) {
    int flags = 0;
    return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0 ||
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

enum class Found { File, NoFile, Changed };

// Opens and locks the regular file the target names. Special files are never
// opened: opening a device or a FIFO can itself do something.
Found openOriginal(const SaveTarget& target, LockedOriginal& original) {
    struct stat named {};
    if (::fstatat(target.folder, target.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return Found::NoFile;
        }
        fail(FileFailureKind::CannotCreate, "fstatat", errno, target.folderPath, target.name);
    }
    if (S_ISLNK(named.st_mode)) {
        return Found::Changed;
    }
    if (!S_ISREG(named.st_mode)) {
        fail(FileFailureKind::CannotCreate, "fstatat: not a regular file", 0, target.folderPath,
             target.name);
    }
    // Open for writing as well: a file this process may not write is not replaced.
    UniqueFd fd(::openat(target.folder, target.name.constData(),
                         O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.isValid()) {
        if (errno == ENOENT || errno == ELOOP) {
            return Found::Changed;
        }
        fail(FileFailureKind::CannotCreate, "openat(O_RDWR)", errno, target.folderPath,
             target.name);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        fail(FileFailureKind::CannotCreate, "fstat", errno, target.folderPath, target.name);
    }
    if (!sameFile(named, opened)) {
        return Found::Changed;
    }
    if (const char* const refused = lockWholeFile(fd.get(), LockKind::Exclusive)) {
        fail(FileFailureKind::CannotCreate, refused, errno, target.folderPath, target.name);
    }
    // The file locked must be the file the name shows, or another one would be replaced.
    struct stat locked {};
    if (::fstatat(target.folder, target.name.constData(), &locked, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(locked, opened)) {
        return Found::Changed;
    }
    original.fd = std::move(fd);
    original.status = opened;
    return Found::File;
}

} // namespace

bool targetUnchanged(const SaveTarget& target, const LockedOriginal* original) {
    struct stat now {};
    if (::fstatat(target.folder, target.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return original == nullptr && errno == ENOENT;
    }
    return original != nullptr && sameFile(now, original->status);
}

EntryRemover::~EntryRemover() {
    if (fd_ < 0 || ::unlinkat(target_.folder, name_.constData(), 0) == 0) {
        return;
    }
    const int error = errno;
    // Tidying up after a failure that is already being reported, or after a
    // save that is whole: the file's bytes are needed nowhere.
    logLeftBehind(target_.folderPath + '/' + name_,
                  ::ftruncate(fd_, 0) == 0 ? "nothing" : "what the save wrote in it", error);
}

void EntryRemover::keepAndTell(const char* holding) noexcept {
    if (fd_ >= 0) {
        logLeftBehind(target_.folderPath + '/' + name_, holding, 0);
    }
    fd_ = -1;
}

UniqueFd createBeside(const SaveTarget& target, QByteArrayView tag, mode_t mode, QByteArray& name) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        name = besideName(target.name, target.nameMax, tag);
        UniqueFd fd(::openat(target.folder, name.constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.isValid() || errno != EEXIST) {
            return fd;
        }
    }
    return UniqueFd();
}

void saveFileBytes(const QByteArray& path, QByteArrayView bytes, StopSwitch& stop) {
    if (!couldNameAFile(path)) {
        fail(FileFailureKind::CannotCreate, "a name no file can have:", 0, path);
    }
    for (int attempt = 0; attempt < lookUpAttempts; ++attempt) {
        stop.check();
        const std::optional<QByteArray> resolved = followLinks(path);
        if (!resolved) {
            fail(FileFailureKind::CannotCreate, "readlink: links that never end", 0, path);
        }
        const std::optional<FolderEntry> entry = splitPath(*resolved);
        if (!entry) {
            fail(FileFailureKind::CannotCreate, "a name that is no file's own:", 0, *resolved);
        }
        const UniqueFd folder(
            ::open(entry->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
        if (!folder.isValid()) {
            fail(FileFailureKind::CannotCreate, "open(O_DIRECTORY)", errno, entry->folder);
        }
        if (!folderLetsNamesGo(folder.get())) {
            fail(FileFailureKind::CannotCreate, "FS_IOC_GETFLAGS: an append-only folder", 0,
                 entry->folder);
        }
        const SaveTarget target{folder.get(), entry->folder, entry->name,
                                longestNameIn(folder.get())};
        LockedOriginal original;
        switch (openOriginal(target, original)) {
        case Found::Changed:
            continue;
        case Found::NoFile:
            if (!replaceFile(target, nullptr, bytes, stop)) {
                fail(FileFailureKind::CannotCreate, "a new file without attributes to take", 0,
                     target.folderPath, target.name);
            }
            return;
        case Found::File:
            recoverInterruptedRewrite(target, original.fd.get(), true, original.status,
                                      FileFailureKind::CannotCreate);
            // A replacement would split the file from its other hard links, or
            // change who may use it where it cannot take the original's attributes.
            if (original.status.st_nlink > 1 || !replaceFile(target, &original, bytes, stop)) {
                rewriteInPlace(target, original, bytes, stop);
            }
            return;
        }
    }
    fail(FileFailureKind::CannotCreate, "fstatat: other files in turn under the name", 0, path);
}

} // namespace registry
