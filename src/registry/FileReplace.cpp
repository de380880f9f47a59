#include "FileAttributes.hpp"
#include "FileFault.hpp"
#include "FileLock.hpp"
#include "FileWrites.hpp"
#include "SaveSteps.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace registry {

namespace {

[[noreturn]] void fail(FileFault fault) {
    throw FileFailure{fault};
}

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

bool replaceFile(const SaveTarget& target, const LockedOriginal* original, QByteArrayView bytes) {
    QByteArray name;
    // Private until it has the original's attributes; a new file gets the usual 0666 less the
    // umask.
    UniqueFd file = createBeside(target, {}, original != nullptr ? 0600 : 0666, name);
    if (!file.isValid()) {
        fail(FileFault::CannotCreate);
    }
    EntryRemover remover(target.folder, name);
    // No reader that locks sees the new file before it is whole and in place.
    if (!lockWholeFile(file.get(), LockKind::Exclusive)) {
        fail(FileFault::CannotCreate);
    }
    if (original != nullptr && !takeAttributes(original->fd.get(), original->status, file.get())) {
        return false;
    }
    if (!writeAll(file.get(), bytes) || !syncData(file.get())) {
        fail(FileFault::StreamWrite);
    }
    if (!targetUnchanged(target, original)) {
        fail(FileFault::CannotCreate);
    }
    if (renameOver(target, name, original != nullptr) != 0) {
        fail(errno == EACCES || errno == EPERM || errno == EROFS || errno == EEXIST
                 ? FileFault::CannotCreate
                 : FileFault::StreamWrite);
    }
    remover.keep();
    // The rename is on disk only once the folder is; until then a power loss
    // may bring the old file back.
    if (!syncAll(target.folder) || !file.close()) {
        fail(FileFault::StreamWrite);
    }
    return true;
}

} // namespace registry
