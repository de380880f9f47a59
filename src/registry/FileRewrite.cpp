#include "FileAttributes.hpp"
#include "FileFault.hpp"
#include "FileWrites.hpp"
#include "SaveSteps.hpp"

#include <unistd.h>

namespace registry {

namespace {

[[noreturn]] void fail(FileFault fault) {
    throw FileFailure{fault};
}

// Writes bytes over the file from its start, cuts it to their length and syncs it.
bool rewrite(int fd, QByteArrayView bytes) {
    return writeAllAt(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 && syncData(fd);
}

} // namespace

void rewriteInPlace(const SaveTarget& target, const LockedOriginal& original,
                    QByteArrayView bytes) {
    QByteArray name;
    UniqueFd copy = createBeside(target, ".old", 0600, name);
    if (!copy.isValid()) {
        fail(FileFault::CannotCreate);
    }
    EntryRemover remover(target.folder, name);
    // Read by the people who may read the original, as far as this process can arrange.
    const bool groupKept = ::fchown(copy.get(), uid_t(-1), original.status.st_gid) == 0;
    if (::fchmod(copy.get(), copyMode(original.status, groupKept)) != 0) {
        fail(FileFault::CannotCreate);
    }
    // The copy, its bytes and its name, is on disk before the original changes.
    if (!copyContents(original.fd.get(), copy.get()) || !syncData(copy.get()) ||
        !syncAll(target.folder)) {
        fail(FileFault::StreamWrite);
    }
    // Another program may have put a file under the name meanwhile: that one is left alone.
    if (!targetUnchanged(target, &original)) {
        fail(FileFault::CannotCreate);
    }
    if (!rewrite(original.fd.get(), bytes)) {
        // The old bytes go back where they can; where they cannot, the copy stays.
        if (!copyContents(copy.get(), original.fd.get()) || !syncData(original.fd.get())) {
            remover.keep();
        }
        fail(FileFault::StreamWrite);
    }
    // The save is whole on disk now, and the copy only in the way: whether it
    // could be removed changes nothing the user can act on. A power loss
    // before the folder's next sync may bring it back beside the new bytes.
    remover.keep();
    ::unlinkat(target.folder, name.constData(), 0);
}

} // namespace registry
