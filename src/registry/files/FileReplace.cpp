#include "registry/files/FileAttributes.hpp"
#include "registry/files/FileFailure.hpp"
#include "registry/files/FileLock.hpp"
#include "registry/files/FileWrites.hpp"
#include "registry/files/SaveSteps.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace registry {

namespace {

// Renames from over the target; where there was no file, only while there still is none.
int renameOver(const SaveTarget& target, const QByteArray& from, bool replacing) {
    if (!replacing) {
        const int result = ::renameat2(target.folder, from.constData(), target.folder,
                                       target.name.constData(), RENAME_NOREPLACE);
        // Some file systems do not know the flag; targetUnchanged() checked just before.
        if (result == 0 || errno != EINVAL) {
            return result;
        }
    }
    return ::renameat(target.folder, from.constData(), target.folder, target.name.constData());
}

} // namespace

bool replaceFile(const SaveTarget& target, const LockedOriginal* original, QByteArrayView bytes,
                 StopSwitch& stop) {
    QByteArray name;
    // Private until it has the original's attributes; a new file gets the usual 0666 less the
    // umask.
    UniqueFd file = createBeside(target, {}, original != nullptr ? 0600 : 0666, name);
    if (!file.isValid()) {
        fail(FileFailureKind::CannotCreate, "openat(O_CREAT)", errno, target.folderPath, name);
    }
    EntryRemover remover(target, name, file.get());
    // No reader that locks sees the new file before it is whole and in place.
    if (const char* const refused = lockWholeFile(file.get(), LockKind::Exclusive)) {
        fail(FileFailureKind::CannotCreate, refused, errno, target.folderPath, name);
    }
    if (original != nullptr && !takeAttributes(original->fd.get(), original->status, file.get())) {
        return false;
    }
    if (!writeAll(file.get(), bytes, stop)) {
        fail(FileFailureKind::StreamWrite, "write", errno, target.folderPath, name);
    }
    // fsync(), not fdatasync(): the owner, mode and attributes just taken are
    // kept only once they are on disk too.
    stop.check();
    if (!syncAll(file.get())) {
        fail(FileFailureKind::StreamWrite, "fsync", errno, target.folderPath, name);
    }
    if (!targetUnchanged(target, original)) {
        fail(FileFailureKind::CannotCreate, "fstatat: another file under the name meanwhile", 0,
             target.folderPath, target.name);
    }
    // The new bytes go under the name: no stop from here on.
    stop.passPointOfNoReturn();
    if (renameOver(target, name, original != nullptr) != 0) {
        const int error = errno;
        fail(error == EACCES || error == EPERM || error == EROFS || error == EEXIST
                 ? FileFailureKind::CannotCreate
                 : FileFailureKind::StreamWrite,
             "renameat", error, target.folderPath, name);
    }
    remover.keep();
    // The rename is on disk only once the folder is; until then a power loss
    // may bring the old file back.
    if (!syncAll(target.folder)) {
        fail(FileFailureKind::StreamWrite, "fsync", errno, target.folderPath);
    }
    // The save is whole on disk: what a close reports now changes nothing in it.
    if (!file.close()) {
        qCInfo(recordFileLog).nospace()
            << "close after the save failed, the save is whole: " << target.folderPath << '/'
            << target.name;
    }
    return true;
}

} // namespace registry
