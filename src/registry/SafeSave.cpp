#include "SafeSave.hpp"

#include "FileFault.hpp"
#include "FileLock.hpp"
#include "FilePath.hpp"
#include "SaveSteps.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace registry {

namespace {

// Another program's save may rename a new file over the one just opened; the
// name is then looked up again, this often.
constexpr int lookUpAttempts = 10;

// Names of fresh files beside the target are tried this often.
constexpr int nameAttempts = 100;

[[noreturn]] void fail(FileFault fault) {
    throw FileFailure{fault};
}

qsizetype longestName(int folder) {
    const long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
    return nameMax > 0 ? qsizetype(nameMax) : qsizetype(NAME_MAX);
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
        fail(FileFault::CannotCreate);
    }
    if (S_ISLNK(named.st_mode)) {
        return Found::Changed;
    }
    if (!S_ISREG(named.st_mode)) {
        fail(FileFault::CannotCreate);
    }
    // Open for writing as well: a file this process may not write is not replaced.
    UniqueFd fd(::openat(target.folder, target.name.constData(),
                         O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.isValid()) {
        if (errno == ENOENT || errno == ELOOP) {
            return Found::Changed;
        }
        fail(FileFault::CannotCreate);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        fail(FileFault::CannotCreate);
    }
    if (!sameFile(named, opened)) {
        return Found::Changed;
    }
    if (!lockWholeFile(fd.get(), LockKind::Exclusive)) {
        fail(FileFault::CannotCreate);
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
    if (folder_ >= 0) {
        // Tidying up after a failure that is already being reported.
        ::unlinkat(folder_, name_.constData(), 0);
    }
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

void saveFileBytes(const QByteArray& path, QByteArrayView bytes) {
    for (int attempt = 0; attempt < lookUpAttempts; ++attempt) {
        const std::optional<QByteArray> resolved = followLinks(path);
        const std::optional<FolderEntry> entry =
            resolved ? splitPath(*resolved) : std::optional<FolderEntry>();
        if (!entry) {
            fail(FileFault::CannotCreate);
        }
        const UniqueFd folder(
            ::open(entry->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
        if (!folder.isValid()) {
            fail(FileFault::CannotCreate);
        }
        const SaveTarget target{folder.get(), entry->name, longestName(folder.get())};
        LockedOriginal original;
        switch (openOriginal(target, original)) {
        case Found::Changed:
            continue;
        case Found::NoFile:
            if (!replaceFile(target, nullptr, bytes)) {
                fail(FileFault::CannotCreate);
            }
            return;
        case Found::File:
            // A replacement would split the file from its other hard links, or
            // change who may use it where it cannot take the original's attributes.
            if (original.status.st_nlink > 1 || !replaceFile(target, &original, bytes)) {
                rewriteInPlace(target, original, bytes);
            }
            return;
        }
    }
    fail(FileFault::CannotCreate);
}

} // namespace registry
