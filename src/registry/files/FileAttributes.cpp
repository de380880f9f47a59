#include "registry/files/FileAttributes.hpp"

#include <QByteArray>
#include <QByteArrayList>
#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>

namespace registry {

namespace {

constexpr mode_t permissionBits = 07777;

// The names of a file's extended attributes; false when they cannot be read.
// A file system without extended attributes gives none.
bool attributeNames(int fd, QByteArrayList& names) {
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0) {
            return size == 0 || modesUnsupported(errno);
        }
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t filled = ::flistxattr(fd, list.data(), std::size_t(list.size()));
        if (filled < 0 && errno == ERANGE) {
            continue; // one was added meanwhile
        }
        if (filled < 0) {
            return false;
        }
        list.truncate(filled);
        for (const QByteArray& name : list.split('\0')) {
            if (!name.isEmpty()) {
                names.push_back(name);
            }
        }
        return true;
    }
}

bool attributeValue(int fd, const QByteArray& name, QByteArray& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0) {
            return false;
        }
        value.resize(size);
        const ssize_t filled = ::fgetxattr(fd, name.constData(), value.data(), std::size_t(size));
        if (filled < 0 && errno == ERANGE) {
            continue;
        }
        if (filled < 0) {
            return false;
        }
        value.truncate(filled);
        return true;
    }
}

} // namespace

bool takeAttributes(int from, const struct stat& fromStatus, int to) {
    struct stat created {};
    if (::fstat(to, &created) != 0) {
        return false;
    }
    const uid_t owner = fromStatus.st_uid == created.st_uid ? uid_t(-1) : fromStatus.st_uid;
    const gid_t group = fromStatus.st_gid == created.st_gid ? gid_t(-1) : fromStatus.st_gid;
    if (owner != uid_t(-1) || group != gid_t(-1)) {
        // fchown() clears the set-user-ID and set-group-ID bits.
        if (::fchown(to, owner, group) != 0 || ::fstat(to, &created) != 0) {
            return false;
        }
    }
    const mode_t mode = fromStatus.st_mode & permissionBits;
    if ((created.st_mode & permissionBits) != mode && ::fchmod(to, mode) != 0) {
        return false;
    }

    QByteArrayList wanted;
    QByteArrayList present;
    if (!attributeNames(from, wanted) || !attributeNames(to, present)) {
        return false;
    }
    for (const QByteArray& name : present) {
        if (!wanted.contains(name) && ::fremovexattr(to, name.constData()) != 0) {
            return false;
        }
    }
    QByteArray value;
    for (const QByteArray& name : wanted) {
        if (!attributeValue(from, name, value) ||
            ::fsetxattr(to, name.constData(), value.constData(), std::size_t(value.size()), 0) !=
                0) {
            return false;
        }
    }

    // The system may drop a bit it does not let this process set (set-group-ID
    // for a group the process is not in) without failing.
    struct stat taken {};
    return ::fstat(to, &taken) == 0 && taken.st_uid == fromStatus.st_uid &&
           taken.st_gid == fromStatus.st_gid &&
           (taken.st_mode & permissionBits) == (fromStatus.st_mode & permissionBits);
}

bool modesUnsupported(int error) {
    // ENOTSUP is EOPNOTSUPP on Linux.
    return error == ENOSYS || error == EOPNOTSUPP;
}

mode_t copyMode(const struct stat& original, bool groupKept) {
    const mode_t group = original.st_mode & 0060;
    const mode_t others = original.st_mode & 0006;
    // A copy in another group would let that group in: it gets only what everyone had.
    return 0600 | (groupKept ? group : group & (others << 3)) | others;
}

} // namespace registry
