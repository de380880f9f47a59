#pragma once

#include "UniqueFd.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <sys/stat.h>

// The two ways a save puts new bytes under a file's name (SafeSave.cpp picks
// one). Both throw FileFailure and, on any failure, leave the old bytes under
// the name (or no file, where there was none) and nothing else behind.
namespace registry {

// Where a save writes: a name in an open folder, all calls made relative to it.
struct SaveTarget {
    int folder = -1;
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
                               QByteArrayView bytes);

// Keeps the original file (its inode, so its owner, attributes and every hard
// link): a synced copy of its bytes goes beside it first, then the file is
// rewritten and synced, then the copy goes. A crash in between leaves the old
// bytes whole in the copy.
void rewriteInPlace(const SaveTarget& target, const LockedOriginal& original, QByteArrayView bytes);

// Whether the target still names what the save found there: the locked
// original, or (original null) no file.
[[nodiscard]] bool targetUnchanged(const SaveTarget& target, const LockedOriginal* original);

// Removes a name from a folder when it goes, unless kept.
class EntryRemover {
public:
    EntryRemover(int folder, QByteArray name)
        : folder_(folder)
        , name_(std::move(name)) {}
    EntryRemover(const EntryRemover&) = delete;
    EntryRemover& operator=(const EntryRemover&) = delete;
    ~EntryRemover();

    void keep() noexcept { folder_ = -1; }
    [[nodiscard]] const QByteArray& name() const noexcept { return name_; }

private:
    int folder_;
    QByteArray name_;
};

// Creates a file of a fresh name beside the target (besideName() with tag),
// open for reading and writing, with mode (before the umask).
[[nodiscard]] UniqueFd createBeside(const SaveTarget& target, QByteArrayView tag, mode_t mode,
                                    QByteArray& name);

} // namespace registry
