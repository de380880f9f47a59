#pragma once

#include <sys/stat.h>

namespace registry {

// Gives the new file `to` what decides who may use the file `from`: owner,
// group, mode bits and every extended attribute (POSIX ACLs are some), and
// drops attributes `to` got by itself (a folder's default ACL). False when the
// process may not set them all (only root gives a file to another owner, and
// only a member of a group to that group): `to` would then let other people in
// or keep them out. What `to` already has is not set again, so a file system
// that keeps no modes, where every file has the same, takes a file's mode.
[[nodiscard]] bool takeAttributes(int from, const struct stat& fromStatus, int to);

// Whether a failed fchmod(), fchown() or extended-attribute call failed because
// the file system keeps no such thing (FAT, also through FUSE).
[[nodiscard]] bool modesUnsupported(int error);

// The mode for a copy of the file described by original that this process
// makes and owns: nobody who could not read the original can read the copy.
// groupKept: the copy has the original's group.
[[nodiscard]] mode_t copyMode(const struct stat& original, bool groupKept);

} // namespace registry
