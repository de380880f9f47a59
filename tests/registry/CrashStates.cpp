#include "CrashStates.hpp"

#include <QFile>
#include <QList>
#include <algorithm>
#include <optional>

namespace {

// Crash states are enumerated whole; a trace that gives more than this is no
// save of a small register and says something went wrong.
constexpr std::size_t mostStatesPerCrash = 100000;

// "\x78\x2e" -> "x."; what strace -xx prints for a string.
std::optional<QByteArray> hexString(QByteArray argument) {
    argument = argument.trimmed();
    if (argument.endsWith("...")) {
        return std::nullopt; // cut short: the trace needs a larger -s
    }
    if (argument.size() < 2 || !argument.startsWith('"') || !argument.endsWith('"')) {
        return std::nullopt;
    }
    const QByteArray inner = argument.mid(1, argument.size() - 2);
    if (inner.size() % 4 != 0) {
        return std::nullopt;
    }
    QByteArray bytes;
    for (qsizetype at = 0; at < inner.size(); at += 4) {
        if (inner[at] != '\\' || inner[at + 1] != 'x') {
            return std::nullopt;
        }
        bool ok = false;
        bytes += char(inner.mid(at + 2, 2).toInt(&ok, 16));
        if (!ok) {
            return std::nullopt;
        }
    }
    return bytes;
}

struct TracedCall {
    QByteArray name;
    QList<QByteArray> arguments;
    long long result = -1;
    bool injected = false;
};

// "1234 write(5, "\x61", 1) = 1" -> its parts; nullopt for signal, exit and other lines.
std::optional<TracedCall> parseCall(const QByteArray& line) {
    const qsizetype pidEnd = line.indexOf(' ');
    const QByteArray rest = line.mid(pidEnd + 1).trimmed();
    const qsizetype open = rest.indexOf('(');
    // strace pads short calls with spaces before " = ".
    const qsizetype equals = rest.lastIndexOf(" = ");
    const qsizetype close = rest.lastIndexOf(')', equals);
    if (pidEnd <= 0 || open <= 0 || close < open || rest.startsWith("---") ||
        rest.startsWith("+++")) {
        return std::nullopt;
    }
    TracedCall call;
    call.name = rest.left(open);
    // -xx strings hold no commas, and none of the traced calls has a structure argument.
    for (const QByteArray& argument : rest.mid(open + 1, close - open - 1).split(',')) {
        call.arguments.push_back(argument.trimmed());
    }
    const QByteArray outcome = rest.mid(equals + 3).trimmed();
    bool ok = false;
    call.result = outcome.split(' ').front().toLongLong(&ok);
    if (!ok) {
        call.result = -1;
    }
    call.injected = outcome.contains("(INJECTED)");
    return call;
}

// "0640" -> 0640; strace prints modes in octal.
mode_t octalMode(const QByteArray& argument) {
    bool ok = false;
    const uint mode = argument.trimmed().toUInt(&ok, 8);
    return ok ? mode_t(mode) : mode_t(-1);
}

// An owner or group argument; -1 (or its unsigned form) leaves it as it is.
std::optional<long long> idArgument(const QByteArray& argument) {
    bool ok = false;
    const long long id = argument.trimmed().toLongLong(&ok);
    if (!ok || id == -1 || id == 0xFFFFFFFFLL) {
        return std::nullopt;
    }
    return id;
}

// A name of the file in the folder, for reports.
std::string nameOf(const FolderState& state, int file) {
    for (const auto& [name, entry] : state.entries) {
        if (entry == file) {
            return name.toStdString();
        }
    }
    return "file " + std::to_string(file);
}

std::string describe(const FileOperation& operation, const FolderState& state) {
    switch (operation.kind) {
    case FileOperation::Create:
        return "create " + operation.name.toStdString();
    case FileOperation::Write:
        return "write " + std::to_string(operation.bytes.size()) + " bytes at " +
               std::to_string(operation.offset) + " of " + nameOf(state, operation.file);
    case FileOperation::Truncate:
        return "cut " + nameOf(state, operation.file) + " to " + std::to_string(operation.length);
    case FileOperation::SyncFile:
        return (operation.wholeSync ? "fsync " : "fdatasync ") + nameOf(state, operation.file);
    case FileOperation::SyncFolder:
        return "sync the folder";
    case FileOperation::Rename:
        return "rename " + operation.name.toStdString() + " to " + operation.renameTo.toStdString();
    case FileOperation::Unlink:
        return "remove " + operation.name.toStdString();
    case FileOperation::SetMode:
        return "chmod " + nameOf(state, operation.file) + " 0" +
               QByteArray::number(uint(operation.metadata.mode), 8).toStdString();
    case FileOperation::SetOwner:
        return "chown " + nameOf(state, operation.file);
    case FileOperation::SetAttribute:
        return "set attribute " + operation.name.toStdString() + " of " +
               nameOf(state, operation.file);
    case FileOperation::RemoveAttribute:
        return "remove attribute " + operation.name.toStdString() + " of " +
               nameOf(state, operation.file);
    }
    return {};
}

void apply(FolderState& state, const FileOperation& operation, qint64 from, qint64 to) {
    switch (operation.kind) {
    case FileOperation::Create:
        state.entries[operation.name] = operation.file;
        state.metadata[std::size_t(operation.file)] = operation.metadata;
        break;
    case FileOperation::Write: {
        QByteArray& file = state.files[std::size_t(operation.file)];
        const qint64 end = operation.offset + to;
        if (file.size() < end) {
            file.append(QByteArray(end - file.size(), '\0'));
        }
        file.replace(operation.offset + from, to - from, operation.bytes.mid(from, to - from));
        break;
    }
    case FileOperation::Truncate: {
        QByteArray& file = state.files[std::size_t(operation.file)];
        if (file.size() > operation.length) {
            file.truncate(operation.length);
        } else {
            file.append(QByteArray(operation.length - file.size(), '\0'));
        }
        break;
    }
    case FileOperation::Rename: {
        const auto found = state.entries.find(operation.name);
        if (found != state.entries.end()) { // else its creation did not reach the disk
            const int file = found->second;
            state.entries.erase(found);
            state.entries[operation.renameTo] = file;
        }
        break;
    }
    case FileOperation::Unlink:
        state.entries.erase(operation.name);
        break;
    case FileOperation::SetMode:
        state.metadata[std::size_t(operation.file)].mode = operation.metadata.mode;
        break;
    case FileOperation::SetOwner: {
        FileMetadata& metadata = state.metadata[std::size_t(operation.file)];
        metadata.owner = operation.metadata.owner;
        metadata.group = operation.metadata.group;
        break;
    }
    case FileOperation::SetAttribute:
        state.metadata[std::size_t(operation.file)].attributes[operation.name] = operation.bytes;
        break;
    case FileOperation::RemoveAttribute:
        state.metadata[std::size_t(operation.file)].attributes.erase(operation.name);
        break;
    case FileOperation::SyncFile:
    case FileOperation::SyncFolder:
        break;
    }
}

// The state sized for every file the operations create, each starting as created.
FolderState withCreatedFiles(const FolderState& before,
                             const std::vector<FileOperation>& operations) {
    FolderState state = before;
    for (const FileOperation& operation : operations) {
        if (operation.kind == FileOperation::Create) {
            const std::size_t size = std::max<std::size_t>(state.files.size(), operation.file + 1);
            state.files.resize(size);
            state.metadata.resize(size);
            state.metadata[std::size_t(operation.file)] = operation.metadata;
        }
    }
    return state;
}

void applyWhole(FolderState& state, const FileOperation& operation) {
    apply(state, operation, 0, operation.bytes.size());
}

// The ways an operation that no sync made durable may have reached the disk:
// not at all, whole, or (a write of more than a byte) its first or its second half.
enum class Way { Lost, Whole, FirstHalf, SecondHalf };

std::vector<Way> waysOf(const FileOperation& operation) {
    if (operation.kind == FileOperation::Write && operation.bytes.size() > 1) {
        return {Way::Lost, Way::Whole, Way::FirstHalf, Way::SecondHalf};
    }
    return {Way::Lost, Way::Whole};
}

void applyWay(FolderState& state, const FileOperation& operation, Way way) {
    const qint64 half = operation.bytes.size() / 2;
    switch (way) {
    case Way::Lost:
        break;
    case Way::Whole:
        applyWhole(state, operation);
        break;
    case Way::FirstHalf:
        apply(state, operation, 0, half);
        break;
    case Way::SecondHalf:
        apply(state, operation, half, operation.bytes.size());
        break;
    }
}

} // namespace

std::string FileMetadata::describe() const {
    std::string text = "mode 0" + QByteArray::number(uint(mode), 8).toStdString() + ", owner " +
                       std::to_string(owner) + ", group " + std::to_string(group);
    for (const auto& [name, value] : attributes) {
        text += ", " + name.toStdString() + " (" + std::to_string(value.size()) + " bytes)";
    }
    return text;
}

std::vector<FileOperation> operationsOfTrace(const QString& logName, const QByteArray& folder,
                                             const FolderState& before, const Creator& creator,
                                             std::string& error) {
    QFile log(logName);
    if (!log.open(QIODevice::ReadOnly)) {
        error = "cannot read the trace " + logName.toStdString();
        return {};
    }
    std::vector<FileOperation> operations;
    FolderState made = before; // the folder after the operations so far
    int folderFd = -1;
    std::map<long long, int> fileOf;      // descriptor -> file
    std::map<long long, qint64> offsetOf; // descriptor -> where write() writes
    for (const QByteArray& line : log.readAll().split('\n')) {
        const std::optional<TracedCall> call = parseCall(line);
        if (!call || call->result < 0 || call->injected) {
            continue;
        }
        const auto argument = [&call](qsizetype index) {
            return index < call->arguments.size() ? call->arguments[index] : QByteArray();
        };
        const long long fd = argument(0).toLongLong();
        FileOperation operation;
        const std::string traced = line.left(200).toStdString();
        if (call->name == "openat") {
            const std::optional<QByteArray> path = hexString(argument(1));
            if (!path) {
                error = "cannot read the name in: " + traced;
                return {};
            }
            if (argument(0) == "AT_FDCWD") {
                if (*path == folder) {
                    folderFd = int(call->result);
                }
                continue;
            }
            if (fd != folderFd) {
                continue;
            }
            if (argument(2).contains("O_CREAT")) {
                operation.kind = FileOperation::Create;
                operation.name = *path;
                operation.file = int(made.files.size());
                operation.metadata = FileMetadata{
                    octalMode(argument(3)) & ~creator.umask, creator.owner, creator.group, {}};
                made.addFile(QByteArray(), operation.metadata);
            } else {
                const auto found = made.entries.find(*path);
                if (found == made.entries.end()) {
                    error = "opens a name the folder does not hold: " + traced;
                    return {};
                }
                fileOf[call->result] = found->second;
                offsetOf[call->result] = 0;
                continue;
            }
            fileOf[call->result] = operation.file;
            offsetOf[call->result] = 0;
        } else if (call->name == "close") {
            fileOf.erase(fd);
            if (fd == folderFd) {
                folderFd = -1;
            }
            continue;
        } else if (call->name == "write" || call->name == "pwrite64") {
            if (!fileOf.contains(fd)) {
                continue;
            }
            const std::optional<QByteArray> bytes = hexString(argument(1));
            if (!bytes) {
                error = "cannot read the bytes in: " + traced;
                return {};
            }
            operation.kind = FileOperation::Write;
            operation.file = fileOf[fd];
            operation.bytes = bytes->left(qsizetype(call->result));
            if (call->name == "write") {
                operation.offset = offsetOf[fd];
                offsetOf[fd] += call->result;
            } else {
                operation.offset = argument(3).toLongLong();
            }
        } else if (call->name == "ftruncate") {
            if (!fileOf.contains(fd)) {
                continue;
            }
            operation.kind = FileOperation::Truncate;
            operation.file = fileOf[fd];
            operation.length = argument(1).toLongLong();
        } else if (call->name == "fdatasync" || call->name == "fsync") {
            if (fd == folderFd) {
                operation.kind = FileOperation::SyncFolder;
            } else if (fileOf.contains(fd)) {
                operation.kind = FileOperation::SyncFile;
                operation.file = fileOf[fd];
                operation.wholeSync = call->name == "fsync";
            } else {
                continue;
            }
        } else if (call->name == "fchmod" || call->name == "fchown") {
            if (!fileOf.contains(fd)) {
                continue;
            }
            operation.file = fileOf[fd];
            operation.metadata = made.metadata[std::size_t(operation.file)];
            if (call->name == "fchmod") {
                operation.kind = FileOperation::SetMode;
                operation.metadata.mode = octalMode(argument(1)) & 07777;
            } else {
                operation.kind = FileOperation::SetOwner;
                operation.metadata.owner =
                    uid_t(idArgument(argument(1)).value_or(operation.metadata.owner));
                operation.metadata.group =
                    gid_t(idArgument(argument(2)).value_or(operation.metadata.group));
            }
        } else if (call->name == "fsetxattr" || call->name == "fremovexattr") {
            if (!fileOf.contains(fd)) {
                continue;
            }
            const std::optional<QByteArray> name = hexString(argument(1));
            const std::optional<QByteArray> value =
                call->name == "fsetxattr" ? hexString(argument(2)) : QByteArray();
            if (!name || !value) {
                error = "cannot read: " + traced;
                return {};
            }
            operation.kind = call->name == "fsetxattr" ? FileOperation::SetAttribute
                                                       : FileOperation::RemoveAttribute;
            operation.file = fileOf[fd];
            operation.name = *name;
            operation.bytes = *value;
        } else if (call->name == "renameat" || call->name == "renameat2") {
            const std::optional<QByteArray> from = hexString(argument(1));
            const std::optional<QByteArray> to = hexString(argument(3));
            if (!from || !to || fd != folderFd || argument(2).toLongLong() != folderFd) {
                error = "cannot read: " + traced;
                return {};
            }
            operation.kind = FileOperation::Rename;
            operation.name = *from;
            operation.renameTo = *to;
        } else if (call->name == "unlinkat") {
            const std::optional<QByteArray> name = hexString(argument(1));
            if (!name || fd != folderFd) {
                error = "cannot read: " + traced;
                return {};
            }
            operation.kind = FileOperation::Unlink;
            operation.name = *name;
        } else {
            continue;
        }
        operation.call = describe(operation, made);
        applyWhole(made, operation);
        operations.push_back(std::move(operation));
    }
    return operations;
}

FolderState applyAll(const FolderState& before, const std::vector<FileOperation>& operations) {
    FolderState state = withCreatedFiles(before, operations);
    for (const FileOperation& operation : operations) {
        applyWhole(state, operation);
    }
    return state;
}

std::size_t forEachCrashState(const FolderState& before,
                              const std::vector<FileOperation>& operations, const StateCheck& check,
                              std::vector<std::string>& problems) {
    const FolderState sized = withCreatedFiles(before, operations);
    std::size_t states = 0;
    const auto report = [&](const FolderState& state, std::size_t made, const std::string& model,
                            const std::string& how) {
        ++states;
        const std::string wrong = check(state, made, model);
        if (!wrong.empty()) {
            problems.push_back(
                model + " model, crash after " + std::to_string(made) + " operations" +
                (made > 0 ? " (the last: " + operations[made - 1].call + ")" : std::string()) +
                how + ": " + wrong);
        }
    };

    for (std::size_t made = 0; made <= operations.size(); ++made) {
        // Ordered: everything made so far, and the write under way perhaps half done.
        FolderState state = sized;
        for (std::size_t index = 0; index < made; ++index) {
            applyWhole(state, operations[index]);
        }
        report(state, made, "ordered", "");
        if (made < operations.size() && operations[made].kind == FileOperation::Write) {
            FolderState torn = state;
            apply(torn, operations[made], 0, operations[made].bytes.size() / 2);
            report(torn, made, "ordered", ", the next write half done");
        }

        // Weak: what no later sync covers may or may not be on disk.
        std::vector<std::size_t> optional;
        std::vector<bool> durable(made, false);
        for (std::size_t index = 0; index < made; ++index) {
            const FileOperation& operation = operations[index];
            for (std::size_t later = index + 1; later < made && !durable[index]; ++later) {
                const FileOperation& sync = operations[later];
                const bool syncsTheFile =
                    sync.kind == FileOperation::SyncFile && sync.file == operation.file;
                durable[index] =
                    (operation.changesNames() && sync.kind == FileOperation::SyncFolder) ||
                    (operation.changesBytes() && syncsTheFile) ||
                    (operation.changesMetadata() && syncsTheFile && sync.wholeSync);
            }
            if (!durable[index] && (operation.changesNames() || operation.changesBytes() ||
                                    operation.changesMetadata())) {
                optional.push_back(index);
            }
        }
        std::size_t combinations = 1;
        for (const std::size_t index : optional) {
            combinations *= waysOf(operations[index]).size();
            if (combinations > mostStatesPerCrash) {
                problems.push_back("too many crash states after " + std::to_string(made) +
                                   " operations");
                return states;
            }
        }
        for (std::size_t combination = 0; combination < combinations; ++combination) {
            FolderState weak = sized;
            std::size_t rest = combination;
            std::size_t next = 0;
            std::string how;
            for (std::size_t index = 0; index < made; ++index) {
                const FileOperation& operation = operations[index];
                if (next < optional.size() && optional[next] == index) {
                    const std::vector<Way> ways = waysOf(operation);
                    const Way way = ways[rest % ways.size()];
                    rest /= ways.size();
                    ++next;
                    applyWay(weak, operation, way);
                    if (way == Way::Lost) {
                        how += " lost:" + std::to_string(index + 1);
                    } else if (way != Way::Whole) {
                        how += " part:" + std::to_string(index + 1);
                    }
                } else {
                    applyWhole(weak, operation);
                }
            }
            report(weak, made, "weak", how.empty() ? std::string() : ", operations" + how);
        }
    }
    return states;
}
