#include "registry/files/FileAttributes.hpp"
#include "registry/files/FileFailure.hpp"
#include "registry/files/FilePath.hpp"
#include "registry/files/FileWrites.hpp"
#include "registry/files/RewriteCopy.hpp"
#include "registry/files/SaveSteps.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace registry {

namespace {

// Names for the copy are tried this often.
constexpr int renameAttempts = 100;

// Writes bytes over the file from its start, cuts it to their length and syncs it.
bool rewrite(int fd, QByteArrayView bytes) {
    return writeAllAt(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 && syncData(fd);
}

// Gives the copy a mode that lets in nobody who could not read the original.
// Where the file system keeps no modes (FAT), the copy has what every file there has.
bool restrictCopy(int copy, const struct stat& original) {
    struct stat made {};
    if (::fstat(copy, &made) != 0) {
        return false;
    }
    // Read by the people who may read the original, as far as this process can arrange.
    const bool groupKept =
        made.st_gid == original.st_gid || ::fchown(copy, uid_t(-1), original.st_gid) == 0;
    const mode_t wanted = copyMode(original, groupKept);
    if ((made.st_mode & 07777) == wanted || ::fchmod(copy, wanted) == 0) {
        return true;
    }
    // The copy was made private (0600): as it is, it lets in no group and no others.
    // Kernel vfat refuses a mode it cannot hold with EPERM, even to the file's maker.
    return (modesUnsupported(errno) || errno == EPERM) && ::fstat(copy, &made) == 0 &&
           (made.st_mode & 0077 & ~wanted) == 0;
}

// Gives the whole copy a name of the form the next load or save looks for.
QByteArray renameToCopy(const SaveTarget& target, const QByteArray& from, const QByteArray& tag) {
    for (int attempt = 0; attempt < renameAttempts; ++attempt) {
        QByteArray to = besideName(target.name, target.nameMax, tag);
        int result = ::renameat2(target.folder, from.constData(), target.folder, to.constData(),
                                 RENAME_NOREPLACE);
        // Some file systems do not know the flag: a name taken meanwhile is unlikely, as
        // the six letters make it.
        if (result != 0 && errno == EINVAL) {
            result = ::renameat(target.folder, from.constData(), target.folder, to.constData());
        }
        if (result == 0) {
            return to;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    fail(FileFailureKind::CannotCreate, "renameat", errno, target.folderPath, from);
}

} // namespace

void rewriteInPlace(const SaveTarget& target, const LockedOriginal& original, QByteArrayView bytes,
                    StopSwitch& stop) {
    // A copy that could not be found again would leave a rewrite cut short unannounced.
    if (!rewriteCopyFits(target)) {
        fail(FileFailureKind::CannotCreate, "a name too long for a copy beside it", 0,
             target.folderPath, target.name);
    }
    QByteArray name;
    const UniqueFd copy = createBeside(target, {}, 0600, name);
    if (!copy.isValid()) {
        fail(FileFailureKind::CannotCreate, "openat(O_CREAT)", errno, target.folderPath, name);
    }
    EntryRemover remover(target, name, copy.get());
    if (!restrictCopy(copy.get(), original.status)) {
        fail(FileFailureKind::CannotCreate, "fchmod", errno, target.folderPath, name);
    }
    // The copy, its bytes and its mode, is on disk before it takes the name
    // that tells a later load or save a rewrite is under way.
    stop.check();
    if (!copyContents(original.fd.get(), copy.get())) {
        fail(FileFailureKind::StreamWrite, "copying the old bytes", errno, target.folderPath, name);
    }
    stop.check();
    if (!syncAll(copy.get())) {
        fail(FileFailureKind::StreamWrite, "fsync", errno, target.folderPath, name);
    }
    const std::optional<QByteArray> oldHash = hashOfFile(copy.get());
    if (!oldHash) {
        fail(FileFailureKind::StreamWrite, "reading the copy back", errno, target.folderPath, name);
    }
    stop.check();
    remover.renamed(renameToCopy(target, name, rewriteCopyTag(bytes, *oldHash)));
    stop.check();
    if (!syncAll(target.folder)) {
        fail(FileFailureKind::StreamWrite, "fsync", errno, target.folderPath);
    }
    // Another program may have put a file under the name meanwhile: that one is left alone.
    if (!targetUnchanged(target, &original)) {
        fail(FileFailureKind::CannotCreate, "fstatat: another file under the name meanwhile", 0,
             target.folderPath, target.name);
    }
    // The old bytes are overwritten from here on: no stop.
    stop.passPointOfNoReturn();
    if (!rewrite(original.fd.get(), bytes)) {
        const int error = errno;
        // The old bytes go back where they can; where they cannot, the copy stays.
        if (!copyContents(copy.get(), original.fd.get()) || !syncData(original.fd.get())) {
            remover.keepAndTell("the old register");
        }
        fail(FileFailureKind::StreamWrite, "rewriting in place", error, target.folderPath,
             target.name);
    }
    // The save is whole on disk now, and the copy only in the way; the remover
    // takes it. A power loss before the folder's next sync may bring it back
    // beside the new bytes, which the next load or save then finds whole.
}

} // namespace registry
