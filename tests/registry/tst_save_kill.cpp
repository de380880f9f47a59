// A save killed at each of its system calls in turn.
//
// record_save_child (save_child.cpp) loads the new register, stops itself and,
// once continued, saves it over the target. The test attaches strace to the
// stopped child, so strace sees the save's system calls and nothing of the
// process start-up or Qt's set-up before it, which make hundreds that vary
// between builds (the sanitizer build makes more). A first run only traces,
// counting the calls of a whole save, M. Then for every N from 1 to M + 1 the
// test runs the save again and has strace kill it on entering call N: calls 1
// to N - 1 have had their effect, call N has not (the kernel does not carry out
// a call once a fatal signal is pending). N = M + 1 is the child's exit_group,
// after the whole save. After each kill the target and its folder are checked
// and what was found is listed.
//
// strace counts injections per system call, not overall: inject=all:when=N
// kills at the first call to be the N-th of its own kind, which for most N is
// no call of the save at all. So the N-th call is named to strace by its kind
// and its number among calls of that kind: inject=write:signal=KILL:when=1.
// Each kill run's own trace must match the first run's up to call N, which
// shows that the kill fell where it was meant to.
//
// A save that keeps the file and rewrites it in place (a file with a second
// hard link; a group-writable file of another user, whose owner the saver
// cannot give a new file) may be killed with the file half rewritten. The copy
// of the old register beside it then says so, and the next load or save puts
// the old register back: what counts there is what that load or save finds.
//
// What a kill cannot show: a killed process leaves the kernel's page cache
// behind, so the file's data and the rename are seen whole whether or not they
// reached the disk. The save's syncs matter only when the machine loses power;
// tst_save_crash.cpp tests that.
#include "FileTestSupport.hpp"
#include "HeldLock.hpp"
#include "TracedChild.hpp"
#include "harness/Files.hpp"
#include "registry/files/RecordFile.hpp"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace registry;
using harness::writeFile;

namespace {

// Both registers differ on every line, and the old one is the longer file, so
// that a mixture of the two or an old tail behind new bytes cannot pass as either.
const QByteArray oldRegister = registerBytes(3500, "kukly lego myachi kubiki ");
const QByteArray newRegister = registerBytes(3000, "lego mashinki \xD0\xBC\xD1\x8F\xD1\x87 ");

// The lines of the preschooltoys.file log while it lives.
class LogCatcher {
public:
    LogCatcher()
        : previous_(qInstallMessageHandler(keep)) {
        lines().clear();
    }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;
    ~LogCatcher() { qInstallMessageHandler(previous_); }

    [[nodiscard]] QString text() const { return lines().join(u'\n'); }

private:
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category == QByteArrayView("preschooltoys.file")) {
            lines().push_back(message);
        }
    }

    QtMessageHandler previous_;
};

// The system calls in an strace -f log, by name, in order. Signal and exit
// lines are no calls, nor is the second half of a call that another thread's
// line interrupted ("<... write resumed>").
std::vector<std::string> callsInLog(const QString& logName, std::vector<std::string>& pids) {
    QFile log(logName);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    std::vector<std::string> calls;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const qsizetype pidEnd = line.indexOf(' ');
        if (pidEnd <= 0) {
            continue;
        }
        const QByteArray rest = line.mid(pidEnd).trimmed();
        const qsizetype nameEnd = rest.indexOf('(');
        if (rest.startsWith("---") || rest.startsWith("+++") || rest.startsWith("<...") ||
            nameEnd <= 0) {
            continue;
        }
        calls.push_back(rest.left(nameEnd).toStdString());
        const std::string pid = line.left(pidEnd).toStdString();
        if (std::find(pids.begin(), pids.end(), pid) == pids.end()) {
            pids.push_back(pid);
        }
    }
    return calls;
}

struct Scenario {
    const char* name;
    const char* title;
    bool oldFile;            // the target exists before the save
    int heldLock;            // a flock another process holds on it, or 0
    bool readOnlyFolder;     // the target's folder may not be written
    bool hardLink = false;   // the target has a second name, y.txt: it is rewritten in place
    bool othersFile = false; // the target is root's, group-writable, saved by nobody: in place
};

void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

bool saves(const Scenario& scenario) {
    return scenario.heldLock == 0 && !scenario.readOnlyFolder;
}

bool inPlace(const Scenario& scenario) {
    return scenario.hardLink || scenario.othersFile;
}

// The name of a whole copy of the old register beside x.txt, which tells a
// rewrite in place was under way: x.txt.XXXXXX.<16 hex>.<16 hex>.old.
bool isRewriteCopy(const QString& entry) {
    static const QRegularExpression form(
        QStringLiteral("^x\\.txt\\.[A-Za-z0-9]{6}\\.[0-9a-f]{16}\\.[0-9a-f]{16}\\.old$"));
    return form.match(entry).hasMatch();
}

enum class Content { Absent, Old, New, Other };

const char* describe(Content content) {
    switch (content) {
    case Content::Absent:
        return "absent";
    case Content::Old:
        return "the old register";
    case Content::New:
        return "the new register";
    case Content::Other:
        break;
    }
    return "other bytes";
}

void PrintTo(Content content, std::ostream* os) {
    *os << describe(content);
}

Content contentOf(const QString& name) {
    QFile file(name);
    if (!file.exists()) {
        return Content::Absent;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Content::Other;
    }
    const QByteArray bytes = file.readAll();
    return bytes == oldRegister ? Content::Old
                                : (bytes == newRegister ? Content::New : Content::Other);
}

QByteArray bytesOf(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a file holds, in words, with the size of anything but the two registers.
QString whatIsIn(const QString& name) {
    const Content content = contentOf(name);
    QString text = QString::fromLatin1(describe(content));
    if (content == Content::Other) {
        text += QStringLiteral(", %1 bytes").arg(QFileInfo(name).size());
    }
    return text;
}

// The text the program's own load gives, or why it failed.
QString loaded(const QString& name) {
    try {
        return loadRecordFile(name);
    } catch (const std::exception& error) {
        return QStringLiteral("(load failed: ") + QString::fromStdString(error.what()) + u')';
    }
}

// What a kill left behind.
struct Outcome {
    Content target = Content::Absent;
    QString targetHolds;
    QStringList beside; // every other entry in the target's folder, with what it holds
    [[nodiscard]] std::string kind() const {
        return "target: " + targetHolds.toStdString() +
               "; beside it: " + (beside.isEmpty() ? "nothing" : beside.join(u", ").toStdString());
    }
    // The kind without the temporary files' random names.
    [[nodiscard]] std::string group() const {
        std::string key = targetHolds.toStdString();
        for (const QString& entry : beside) {
            key += '|' + entry.section(u' ', 1).toStdString();
        }
        return key;
    }
};

class SaveKill : public testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The user nobody must reach the files below when the child runs as nobody.
        ASSERT_TRUE(
            QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ExeOther));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
        ASSERT_TRUE(writeFile(source_, newRegister));
        ASSERT_TRUE(writeFile(oldCopy_, oldRegister));
        ASSERT_TRUE(
            QFile::setPermissions(source_, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        // strace -o writes the log as the user who saves; an existing file it may open.
        ASSERT_TRUE(writeFile(log_, QByteArray()));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(log_).constData(), nobody, nobody), 0);
        }
    }

    void TearDown() override {
        // Let QTemporaryDir remove everything.
        QFile::setPermissions(folder_, writableFolder);
    }

    // The folder as the scenario has it before a save: the old register or
    // nothing, and no file left from an earlier run. The folder and the old
    // file belong to owner, the user who saves, so that in a read-only folder
    // only the folder's permissions refuse the save.
    void prepareFolder(const Scenario& scenario, uid_t owner) {
        // Another user's file: root's, in nobody's group, which may write it.
        const uid_t fileOwner = scenario.othersFile ? 0 : owner;
        ASSERT_TRUE(QFile::setPermissions(folder_, writableFolder));
        ASSERT_EQ(::chown(QFile::encodeName(folder_).constData(), owner, gid_t(-1)), 0);
        QDir folder(folder_);
        for (const QString& entry : folderEntries()) {
            ASSERT_TRUE(folder.remove(entry)) << entry.toStdString();
        }
        if (scenario.oldFile) {
            ASSERT_TRUE(writeFile(target_, oldRegister));
            ASSERT_EQ(::chown(QFile::encodeName(target_).constData(), fileOwner,
                              scenario.othersFile ? gid_t(nobody) : gid_t(-1)),
                      0);
            if (scenario.othersFile) {
                ASSERT_EQ(::chmod(QFile::encodeName(target_).constData(), 0664), 0);
            }
            if (scenario.hardLink) {
                ASSERT_EQ(::link(QFile::encodeName(target_).constData(),
                                 QFile::encodeName(link_).constData()),
                          0);
            }
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(target_).constData(), &status), 0);
            oldInode_ = status.st_ino;
        }
        if (scenario.readOnlyFolder) {
            ASSERT_TRUE(
                QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther));
        }
    }

    [[nodiscard]] QStringList folderEntries() const {
        return QDir(folder_).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    [[nodiscard]] Outcome outcome() const {
        Outcome found;
        found.target = contentOf(target_);
        found.targetHolds = whatIsIn(target_);
        for (const QString& entry : folderEntries()) {
            if (entry != targetName && entry != linkName) {
                found.beside.push_back(entry + QStringLiteral(" (") +
                                       whatIsIn(folder_ + u'/' + entry) + u')');
            }
        }
        return found;
    }

    // A file half rewritten and the copy beside it, to be made again.
    struct HalfRewritten {
        QByteArray target;
        QString copyName;
        QByteArray copy;
        struct stat copyStatus {};
    };

    [[nodiscard]] HalfRewritten halfRewritten() const {
        HalfRewritten state;
        state.target = bytesOf(target_);
        for (const QString& entry : folderEntries()) {
            if (isRewriteCopy(entry)) {
                state.copyName = folder_ + u'/' + entry;
                state.copy = bytesOf(state.copyName);
                ::stat(QFile::encodeName(state.copyName).constData(), &state.copyStatus);
            }
        }
        return state;
    }

    // The file's bytes go back into its own inode, which the second name shares.
    void restore(const HalfRewritten& state) const {
        QFile file(target_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(state.target), state.target.size());
        file.close();
        ASSERT_FALSE(state.copyName.isEmpty());
        ASSERT_TRUE(writeFile(state.copyName, state.copy));
        const QByteArray copy = QFile::encodeName(state.copyName);
        ASSERT_EQ(::chown(copy.constData(), state.copyStatus.st_uid, state.copyStatus.st_gid), 0);
        ASSERT_EQ(::chmod(copy.constData(), state.copyStatus.st_mode & 07777), 0);
    }

    [[nodiscard]] bool targetIsOldInode() const {
        struct stat status {};
        return ::stat(QFile::encodeName(target_).constData(), &status) == 0 &&
               status.st_ino == oldInode_;
    }

    struct Run {
        int status = 0;                 // the save child's, from waitpid()
        std::vector<std::string> calls; // what strace saw it call
        std::vector<std::string> pids;  // the processes and threads that made the calls
    };

    // Starts the save, lets strace attach where the child stopped itself and
    // continues it. An empty injection only traces.
    void runSave(const std::string& injection, bool asNobody, Run& run) {
        std::vector<std::string> strace;
        if (!injection.empty()) {
            strace = {"-e", injection};
        }
        ASSERT_NO_FATAL_FAILURE(runTraced({source_.toStdString(), target_.toStdString()}, strace,
                                          log_.toStdString(), asNobody, run.status));
        run.calls = callsInLog(log_, run.pids);
    }

    static constexpr QFileDevice::Permissions writableFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadOther | QFileDevice::ExeOther;
    static inline const QString targetName = QStringLiteral("x.txt");
    static inline const QString linkName = QStringLiteral("y.txt");

    QTemporaryDir dir_;
    const QString source_ = dir_.filePath(QStringLiteral("new.txt"));
    const QString oldCopy_ = dir_.filePath(QStringLiteral("old.txt"));
    const QString log_ = dir_.filePath(QStringLiteral("strace.log"));
    const QString folder_ = dir_.filePath(QStringLiteral("folder"));
    const QString target_ = folder_ + u'/' + targetName;
    const QString link_ = folder_ + u'/' + linkName;
    ino_t oldInode_ = 0;
};

bool isSync(const std::string& call) {
    return call == "fsync" || call == "fdatasync";
}

// Whether the calls write the new file and sync it before the rename that
// puts it in place, and sync again (the folder) after it: a power loss then
// finds the old file or the new one whole. Kills cannot tell: the kernel
// keeps what was written either way.
bool syncsAroundTheRename(const std::vector<std::string>& calls) {
    const auto rename = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
        return call.rfind("rename", 0) == 0;
    });
    if (rename == calls.rend()) {
        return false;
    }
    const auto renameAt = rename.base() - 1;
    const auto write = std::find_if(std::make_reverse_iterator(renameAt), calls.rend(),
                                    [](const std::string& call) { return call == "write"; });
    if (write == calls.rend()) {
        return false;
    }
    return std::any_of(write.base(), renameAt, isSync) &&
           std::any_of(renameAt + 1, calls.end(), isSync);
}

// Whether the calls of a rewrite in place sync the copy of the old register
// before the rename that tells it is whole, sync the folder after it before
// the file's first write, and sync the file after its last: a power loss then
// finds the old register, the new one, or the copy whole under its name.
bool syncsAroundTheRewrite(const std::vector<std::string>& calls) {
    const auto rename = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
        return call.rfind("rename", 0) == 0;
    });
    if (rename == calls.rend()) {
        return false;
    }
    const auto renameAt = rename.base() - 1;
    const auto firstWrite = std::find(renameAt, calls.end(), std::string("pwrite64"));
    const auto lastWrite = std::find(calls.rbegin(), calls.rend(), std::string("pwrite64"));
    if (firstWrite == calls.end() || lastWrite == calls.rend()) {
        return false;
    }
    const auto copyWrite =
        std::find(std::make_reverse_iterator(renameAt), calls.rend(), std::string("pwrite64"));
    return copyWrite != calls.rend() && std::any_of(copyWrite.base(), renameAt, isSync) &&
           std::any_of(renameAt + 1, firstWrite, isSync) &&
           std::any_of(lastWrite.base(), calls.end(), isSync);
}

std::string callList(const std::vector<std::string>& calls) {
    std::string list;
    for (const std::string& call : calls) {
        list += call + ' ';
    }
    return list;
}

// Lists, for each stretch of N that left the same kind of thing, the calls the
// kill fell on and what was found after it.
void listOutcomes(const Scenario& scenario, const std::vector<std::string>& calls,
                  const std::vector<Outcome>& outcomes) {
    std::ostringstream list;
    list << scenario.title << ": " << calls.size() - 1 << " system calls, killed on entering call N"
         << " for N = 1.." << calls.size() << "\n";
    std::size_t first = 0;
    while (first < outcomes.size()) {
        std::size_t last = first;
        while (last + 1 < outcomes.size() &&
               outcomes[last + 1].group() == outcomes[first].group()) {
            ++last;
        }
        list << "  N " << first + 1 << ".." << last + 1 << ", killed on:";
        for (std::size_t n = first; n <= last; ++n) {
            list << ' ' << calls[n];
        }
        list << "\n      " << outcomes[first].kind();
        for (std::size_t n = first + 1; n <= last; ++n) {
            if (outcomes[n].kind() != outcomes[first].kind()) {
                list << "\n      (N = " << n + 1 << ": "
                     << outcomes[n].beside.join(u", ").toStdString() << ")";
            }
        }
        list << "\n";
        first = last + 1;
    }
    std::cout << list.str() << std::flush;
}

TEST_P(SaveKill, LeavesOldOrNewFileAtEveryCall) {
    const Scenario& scenario = GetParam();
    if (scenario.othersFile && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    // Permissions do not hold back root: a child that must be refused by them runs as nobody.
    const bool asNobody = (scenario.readOnlyFolder || scenario.othersFile) && ::geteuid() == 0;
    const uid_t owner = asNobody ? nobody : ::geteuid();
    const QString newText = loadRecordFile(source_);
    const QString oldText = loadRecordFile(oldCopy_);
    const Content before = scenario.oldFile ? Content::Old : Content::Absent;
    const Content after = saves(scenario) ? Content::New : before;

    // The whole save, only traced.
    Run whole;
    ASSERT_NO_FATAL_FAILURE(prepareFolder(scenario, owner));
    {
        const HeldLock lock(target_, scenario.heldLock);
        ASSERT_TRUE(lock.isHeld());
        ASSERT_NO_FATAL_FAILURE(runSave(std::string(), asNobody, whole));
    }
    const int expectedExit = saves(scenario) ? childDone : childThrew;
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == expectedExit)
        << "the save " << describeStatus(whole.status) << ", not with " << expectedExit
        << " (0: saved, 1: the save threw)";
    ASSERT_EQ(contentOf(target_), after);
    // One thread makes every call, so strace's count for it is the save's count.
    ASSERT_EQ(whole.pids.size(), 1u);
    ASSERT_GE(whole.calls.size(), 2u);
    ASSERT_EQ(whole.calls.back(), "exit_group");
    if (inPlace(scenario)) {
        EXPECT_TRUE(syncsAroundTheRewrite(whole.calls)) << callList(whole.calls);
    } else if (saves(scenario)) {
        EXPECT_TRUE(syncsAroundTheRename(whole.calls)) << callList(whole.calls);
    }

    std::vector<Outcome> outcomes;
    for (std::size_t n = 1; n <= whole.calls.size(); ++n) {
        const std::string& call = whole.calls[n - 1];
        const auto sameKind = std::count(whole.calls.begin(), whole.calls.begin() + long(n), call);
        const std::string injection =
            "inject=" + call + ":signal=KILL:when=" + std::to_string(sameKind);
        SCOPED_TRACE(testing::Message() << "N = " << n << " (" << call << "), " << injection);

        Run run;
        ASSERT_NO_FATAL_FAILURE(prepareFolder(scenario, owner));
        {
            const HeldLock lock(target_, scenario.heldLock);
            ASSERT_TRUE(lock.isHeld());
            ASSERT_NO_FATAL_FAILURE(runSave(injection, asNobody, run));
        }
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
            << describeStatus(run.status);
        ASSERT_EQ(run.calls,
                  std::vector<std::string>(whole.calls.begin(), whole.calls.begin() + long(n)))
            << "the save did not take the same way as the traced one, or was killed elsewhere";

        Outcome found = outcome();
        EXPECT_LE(found.beside.size(), 1) << found.kind();
        if (scenario.hardLink) {
            EXPECT_EQ(contentOf(link_), found.target) << "the second name holds another file";
        }
        if (inPlace(scenario)) {
            // Half rewritten, the file has the whole old register in a copy beside it.
            const bool copyBeside =
                std::any_of(found.beside.begin(), found.beside.end(), [](const QString& entry) {
                    return isRewriteCopy(entry.section(u' ', 0, 0)) &&
                           entry.endsWith(QStringLiteral("(the old register)"));
                });
            EXPECT_TRUE(found.target != Content::Other || copyBeside) << found.kind();
            // What the kill leaves counts as what the next load or save finds.
            const Content recovered = found.target == Content::New ? after : before;
            // A file half rewritten is put right by a load, then made so again for a save.
            const bool both = found.target == Content::Other;
            const HalfRewritten state = both ? halfRewritten() : HalfRewritten();
            if (n % 2 == 1 || both) {
                // The next load finds what the kill left and puts the old register back.
                EXPECT_EQ(loaded(target_), recovered == Content::New ? newText : oldText)
                    << found.kind();
                EXPECT_EQ(contentOf(target_), recovered) << found.kind();
            }
            if (both) {
                ASSERT_NO_FATAL_FAILURE(restore(state));
            }
            if (n % 2 == 0 || both) {
                // Or the next save, which names what it put back in the log.
                const LogCatcher log;
                QFile::setPermissions(folder_, writableFolder);
                EXPECT_NO_THROW(saveRecordFile(target_, newText));
                EXPECT_EQ(log.text().contains(QStringLiteral("put back the old register from ")),
                          found.target == Content::Other)
                    << log.text().toStdString();
            }
            found.target = recovered;
            const QStringList left = folderEntries();
            EXPECT_TRUE(std::none_of(left.begin(), left.end(), isRewriteCopy))
                << left.join(u", ").toStdString();
        }
        outcomes.push_back(found);
        EXPECT_TRUE(found.target == before || found.target == after) << found.kind();
        const Content now = contentOf(target_);
        if (now == Content::Old) {
            EXPECT_EQ(loaded(target_), oldText);
        } else if (now == Content::New) {
            EXPECT_EQ(loaded(target_), newText);
        }
        if (!saves(scenario)) {
            EXPECT_TRUE(targetIsOldInode()) << "the old file was replaced";
            EXPECT_TRUE(found.beside.isEmpty()) << found.kind();
        } else {
            // Whatever the kill left does not stand in the way of the next save.
            QFile::setPermissions(folder_, writableFolder);
            EXPECT_NO_THROW(saveRecordFile(target_, newText));
            EXPECT_EQ(contentOf(target_), Content::New);
        }
    }

    // The target changes at one call at most, and only to what the whole save leaves.
    const auto changes = std::adjacent_find(outcomes.begin(), outcomes.end(),
                                            [](const Outcome& earlier, const Outcome& later) {
                                                return earlier.target != later.target;
                                            });
    if (changes != outcomes.end()) {
        EXPECT_TRUE(std::all_of(changes + 1, outcomes.end(),
                                [&](const Outcome& o) { return o.target == after; }));
    }
    EXPECT_EQ(outcomes.front().target, before);
    EXPECT_EQ(outcomes.back().target, after);
    listOutcomes(scenario, whole.calls, outcomes);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SaveKill,
    testing::Values(Scenario{"OverOldRegister", "Save over the old register", true, 0, false},
                    Scenario{"ToNewName", "Save to a name that did not exist", false, 0, false},
                    Scenario{"SharedLockHeld", "Save while another process holds LOCK_SH", true,
                             LOCK_SH, false},
                    Scenario{"ExclusiveLockHeld", "Save while another process holds LOCK_EX", true,
                             LOCK_EX, false},
                    Scenario{"ReadOnlyFolder", "Save into a read-only folder", true, 0, true},
                    Scenario{"HardLinked", "Save over a file with two hard links (in place)", true,
                             0, false, true},
                    Scenario{"OthersGroupWritableFile",
                             "Save by nobody over root's file that nobody's group may write (in "
                             "place)",
                             true, 0, false, false, true}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
