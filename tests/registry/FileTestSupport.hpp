#pragma once

// Small helpers of the record file tests: registers and files written and read as bytes,
// a folder's entries, the error a call throws, and work done as another user.

#include "UnstoppedRecordFiles.hpp"
#include "registry/Errors.hpp"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline const QString noError = QStringLiteral("(no error)");

// The message of the registry::Error the action throws, or noError.
template <typename Action> QString errorOf(Action&& action) {
    try {
        action();
    } catch (const registry::Error& error) {
        return error.message();
    }
    return noError;
}

// A register file of lines numbered from 1, each with the same toys.
inline QByteArray registerBytes(int lines, const char* toys) {
    QByteArray bytes;
    for (int line = 1; line <= lines; ++line) {
        bytes += "Preschool-" + QByteArray::number(line) + ": " + toys + "\r\n";
    }
    return bytes;
}

// Files named by bytes: names that are not UTF-8 never pass through text.
inline bool writeBytes(const QByteArray& path, const QByteArray& bytes) {
    std::FILE* file = std::fopen(path.constData(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file) ==
                         std::size_t(bytes.size());
    return std::fclose(file) == 0 && written;
}

inline QByteArray readBytes(const QByteArray& path) {
    std::FILE* file = std::fopen(path.constData(), "rb");
    if (file == nullptr) {
        return QByteArrayLiteral("(cannot read)");
    }
    QByteArray bytes;
    char buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.append(buffer, qsizetype(count));
    }
    std::fclose(file);
    return bytes;
}

// Everything in a folder, hidden files and leftovers of a save included.
inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Removes everything below folder, by bytes: QDir and QTemporaryDir go
// through text and cannot remove names that are not UTF-8.
inline void emptyFolder(const QByteArray& folder) {
    ::nftw(
        folder.constData(),
        [](const char* path, const struct stat*, int, struct FTW* where) {
            return where->level == 0 ? 0 : ::remove(path);
        },
        64, FTW_DEPTH | FTW_PHYS);
}

// Changes the current folder for as long as it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const QByteArray& folder)
        : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        , changed_(previous_ >= 0 && ::chdir(folder.constData()) == 0) {}
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    ~CurrentFolder() {
        if (previous_ >= 0) {
            // Back where the test was; there is nowhere else to go if that fails.
            [[maybe_unused]] const int back = ::fchdir(previous_);
            ::close(previous_);
        }
    }
    [[nodiscard]] bool changed() const { return changed_; }

private:
    int previous_;
    bool changed_;
};

// Who a child process becomes.
struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // supplementary
};

// Runs work in a child process that has become user (the test must be root),
// and returns what work returned, or a line saying why it could not run.
// work runs between fork() and _exit(): it must not touch the test's state.
inline std::string asUser(const User& user, const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "cannot make a pipe";
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return "cannot fork";
    }
    if (child == 0) {
        ::close(pipe[0]);
        std::string result = "cannot become the user";
        if (::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
            ::setuid(user.uid) == 0) {
            result = work();
        }
        const ssize_t written = ::write(pipe[1], result.data(), result.size());
        ::_exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, std::size_t(count));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child process failed";
    }
    return result;
}
