#pragma once

#include "registry/files/StopSwitch.hpp"
#include "registry/files/UniqueFd.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <sys/stat.h>

// The two ways a save puts new bytes under a file's name (SafeSave.cpp picks
// one). Both throw FileFailure and, on any failure, leave the old bytes under
// the name (or no file, where there was none) and nothing else behind. Both
// throw Stopped, having tidied up the same way, when stop is asked before
// they begin to change what the name holds (the rename, the rewrite in
// place); from there on they run to their end.
namespace registry {

// Where a save writes: a name in an open folder, all calls made relative to it.
struct SaveTarget {
    int folder = -1;
    QByteArray folderPath; // as the save opened it, for the log
    QByteArray name;
    qsizetype nameMax = 0; // the longest name the folder takes, in bytes
};

// The file being replaced, open for reading and writing and locked.
struct LockedOriginal {
    UniqueFd fd;
    struct stat status {};
};

// Writes a new file beside the target, syncs it, gives it the original's
// owner, group, mode and extended attributes, renames it over the target and
// syncs the folder. Returns false, having changed nothing, when the new file
// cannot take the original's attributes. original is null for a new file.
[[nodiscard]] bool replaceFile(const SaveTarget& target, const LockedOriginal* original,
                               QByteArrayView bytes, StopSwitch& stop);

// Keeps the original file (its inode, so its owner, attributes and every hard
// link): a synced copy of its bytes goes beside it first, under the name
// RewriteCopy.hpp describes, then the file is rewritten and synced, then the
// copy goes. A crash in between leaves the old bytes whole in the copy, which
// the next load or save puts back.
void rewriteInPlace(const SaveTarget& target, const LockedOriginal& original, QByteArrayView bytes,
                    StopSwitch& stop);

// Whether the target still names what the save found there: the locked
// original, or (original null) no file.
[[nodiscard]] bool targetUnchanged(const SaveTarget& target, const LockedOriginal* original);

// Removes a file the save made beside the target when it goes, unless kept.
// Where the name cannot be removed, the file (open as fd) is emptied, so that
// no register stays behind in it, and the log says where it is.
class EntryRemover {
public:
    EntryRemover(const SaveTarget& target, QByteArray name, int fd)
        : target_(target)
        , name_(std::move(name))
        , fd_(fd) {}
    EntryRemover(const EntryRemover&) = delete;
    EntryRemover& operator=(const EntryRemover&) = delete;
    ~EntryRemover();

    // The file stays as it is: the rename made it the target.
    void keep() noexcept { fd_ = -1; }
    // The file was renamed; it is removed under its new name. Emptied where it
    // cannot be, a copy of the old register (RewriteCopy.hpp) tells the next
    // load or save that nothing is to go back from it.
    void renamed(QByteArray name) noexcept { name_ = std::move(name); }
    // The file stays, holding what it holds (in words), and the log says where.
    void keepAndTell(const char* holding) noexcept;

private:
    const SaveTarget& target_;
    QByteArray name_;
    int fd_;
};

// Creates a file of a fresh name beside the target (besideName() with tag),
// open for reading and writing, with mode (before the umask).
[[nodiscard]] UniqueFd createBeside(const SaveTarget& target, QByteArrayView tag, mode_t mode,
                                    QByteArray& name);

} // namespace registry
