#pragma once

// What a power loss during a save may leave on disk, worked out from the save's
// own system calls: a trace (strace -xx, one folder) becomes file system
// operations, and every state a crash at any point may leave is listed under
// two models of the file system.

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// What decides who may use a file: its mode bits, owner, group and extended
// attributes (POSIX ACLs among them).
struct FileMetadata {
    mode_t mode = 0; // the permission bits
    uid_t owner = 0;
    gid_t group = 0;
    std::map<QByteArray, QByteArray> attributes;

    bool operator==(const FileMetadata&) const = default;
    [[nodiscard]] std::string describe() const;
};

// The folder as a crash leaves it: each name's file, each file's bytes and metadata.
struct FolderState {
    std::map<QByteArray, int> entries;  // name -> file
    std::vector<QByteArray> files;      // bytes, by file
    std::vector<FileMetadata> metadata; // by file

    void addFile(QByteArray bytes, FileMetadata fileMetadata) {
        files.push_back(std::move(bytes));
        metadata.push_back(std::move(fileMetadata));
    }
};

struct FileOperation {
    enum Kind {
        Create,
        Write,
        Truncate,
        SyncFile,
        SyncFolder,
        Rename,
        Unlink,
        SetMode,
        SetOwner,
        SetAttribute,
        RemoveAttribute
    };
    Kind kind = Write;
    int file = -1;          // Create, Write, Truncate, SyncFile, Set*, RemoveAttribute
    QByteArray name;        // Create, Rename (from), Unlink, SetAttribute, RemoveAttribute
    QByteArray renameTo;    // Rename
    qint64 offset = 0;      // Write
    QByteArray bytes;       // Write, SetAttribute (the value)
    qint64 length = 0;      // Truncate
    bool wholeSync = false; // SyncFile: fsync(), which also makes the metadata durable
    FileMetadata metadata;  // Create (what the new file starts with), SetMode, SetOwner
    std::string call;       // what it does, in words, for reports

    [[nodiscard]] bool changesNames() const {
        return kind == Create || kind == Rename || kind == Unlink;
    }
    [[nodiscard]] bool changesBytes() const { return kind == Write || kind == Truncate; }
    [[nodiscard]] bool changesMetadata() const {
        return kind == SetMode || kind == SetOwner || kind == SetAttribute ||
               kind == RemoveAttribute;
    }
};

// Who makes the files of a traced save: a file it creates starts with its
// owner and group, and the mode asked for less the umask.
struct Creator {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t umask = 022;
};

// The operations of a trace of calls made in folder (its path as the save
// opened it), whose state before the save was before. A call that failed, or
// that strace only pretended to make (INJECTED), is none: a sync that did not
// run is no barrier. Calls on other files (the source, the report) are left out.
// Sets error to what could not be read, if anything.
std::vector<FileOperation> operationsOfTrace(const QString& logName, const QByteArray& folder,
                                             const FolderState& before, const Creator& creator,
                                             std::string& error);

// The folder after every operation.
FolderState applyAll(const FolderState& before, const std::vector<FileOperation>& operations);

// Calls check for every state a crash may leave after the first `made`
// operations were made, for made = 0 .. all, under each model:
// - "ordered": operations reach the disk in the order they were made (ext4
//   data=ordered), the one under way perhaps half done;
// - "weak": an operation is on disk only once a later sync made it so (a
//   file's sync its writes and cuts, its fsync() also its mode, owner and
//   attributes, the folder's sync its names); any other may be lost, and a
//   write may reach the disk half done. Name changes that do reach the disk
//   do so in their order.
// check returns what is wrong with a state, or an empty string. Returns the
// number of states checked.
using StateCheck = std::function<std::string(const FolderState& state, std::size_t made,
                                             const std::string& model)>;
std::size_t forEachCrashState(const FolderState& before,
                              const std::vector<FileOperation>& operations, const StateCheck& check,
                              std::vector<std::string>& problems);
