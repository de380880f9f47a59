// Saves and loads whose system calls fail: strace makes one call of the
// running program fail (inject=CALL:error=E) or pretend the file ended
// (retval=0), as a failing disk or a file cut short would. A failed save
// reports its error and leaves the old register whole, with nothing beside
// it; a load never takes a file half.
#include "QtPrinters.hpp"
#include "TracedChild.hpp"
#include "UnstoppedRecordFiles.hpp"
#include "harness/Files.hpp"
#include "registry/files/RecordFile.hpp"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using harness::writeFile;

namespace {

const QByteArray oldRegister = "Preschool-1: kukly lego \r\nPreschool-2: velosiped \r\n";
const QByteArray newRegister = "Preschool-7: mashinky \r\n";

enum class Start { OldFile, NoFile, HardLinked };
enum class Left { OldRegister, NewRegister, NoFile };

struct Fault {
    const char* name;
    bool load;         // a load of the old file, else a save over it
    Start start;       // what the folder holds before
    const char* fault; // the strace injection
    const char* message;
    Left left; // what the target holds afterwards (for a load: what was loaded)
    const char* alsoFault = nullptr; // a second injection
    mode_t mode = 0;                 // the old file's mode, which it keeps, if not the usual
    bool leavesEmptyFile = false;    // a file that could not be removed stays beside, emptied
    // The file stays half rewritten, the old register whole in the copy beside
    // it, and the next load puts it back.
    bool loadPutsBack = false;
};

void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.name;
}

QByteArray contentsOf(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("(no file)");
}

class FailingCall : public testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
        ASSERT_TRUE(writeFile(source_, newRegister));
        ASSERT_TRUE(writeFile(log_, QByteArray()));
    }

    QTemporaryDir dir_;
    const QString folder_ = dir_.filePath(QStringLiteral("folder"));
    const QString target_ = folder_ + QStringLiteral("/x.txt");
    const QString link_ = folder_ + QStringLiteral("/y.txt");
    const QString source_ = dir_.filePath(QStringLiteral("new.txt"));
    const QString report_ = dir_.filePath(QStringLiteral("report.txt"));
    const QString log_ = dir_.filePath(QStringLiteral("strace.log"));
};

TEST_P(FailingCall, ReportsItAndKeepsTheRegisterWhole) {
    const Fault& fault = GetParam();
    if (fault.start != Start::NoFile) {
        ASSERT_TRUE(writeFile(target_, oldRegister));
    }
    if (fault.mode != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(target_).constData(), fault.mode), 0);
    }
    if (fault.start == Start::HardLinked) {
        ASSERT_EQ(
            ::link(QFile::encodeName(target_).constData(), QFile::encodeName(link_).constData()),
            0);
    }
    std::vector<std::string> injections{"-e", fault.fault};
    if (fault.alsoFault != nullptr) {
        injections.insert(injections.end(), {"-e", fault.alsoFault});
    }
    const std::vector<std::string> args =
        fault.load
            ? std::vector<std::string>{"--load", target_.toStdString(), report_.toStdString()}
            : std::vector<std::string>{source_.toStdString(), target_.toStdString(),
                                       report_.toStdString()};
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(runTraced(args, injections, log_.toStdString(), false, status));
    ASSERT_TRUE(WIFEXITED(status)) << describeStatus(status);
    const QByteArray report = contentsOf(report_);
    const QByteArray expected = QByteArray(fault.message).replace("NAME", target_.toUtf8());
    if (expected.isEmpty()) {
        EXPECT_EQ(WEXITSTATUS(status), childDone) << report.toStdString();
    } else {
        EXPECT_EQ(WEXITSTATUS(status), childThrew);
        EXPECT_EQ(report, expected);
    }
    const QByteArray wanted =
        fault.left == Left::OldRegister
            ? oldRegister
            : (fault.left == Left::NewRegister ? newRegister : QByteArray("(no file)"));
    if (fault.load && expected.isEmpty()) {
        EXPECT_EQ(report, wanted);
    }
    if (fault.loadPutsBack) {
        const QStringList beside = QDir(folder_).entryList({QStringLiteral("x.txt.*.old")});
        ASSERT_EQ(beside.size(), 1);
        EXPECT_EQ(contentsOf(folder_ + u'/' + beside.front()), oldRegister);
        EXPECT_NE(contentsOf(target_), oldRegister);
        EXPECT_EQ(loadRecordFile(target_), registry::textFromRecordBytes(oldRegister));
    }
    EXPECT_EQ(contentsOf(target_), fault.load ? oldRegister : wanted);
    QStringList entries = QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("x.txt"));
    if (fault.start == Start::HardLinked) {
        EXPECT_EQ(contentsOf(link_), contentsOf(target_)) << "the hard link was parted";
        entries.removeAll(QStringLiteral("y.txt"));
    }
    if (fault.mode != 0) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(target_).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, fault.mode);
    }
    if (fault.leavesEmptyFile && entries.size() == 1) {
        EXPECT_EQ(contentsOf(folder_ + u'/' + entries.front()), QByteArray())
            << "the register stays in " << entries.front().toStdString();
        entries.clear();
    }
    EXPECT_TRUE(entries.isEmpty()) << "left beside it: " << entries.join(u' ').toStdString();
}

constexpr const char* streamWriteError = "Stream write error";
constexpr const char* cannotOpen = "Cannot open file NAME";
constexpr const char* nothing = "";

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingCall,
    testing::Values(
        // The new file's sync: before the rename, so the old file stays.
        Fault{"NewFileSyncIoError", false, Start::OldFile, "inject=fsync:error=EIO:when=1",
              streamWriteError, Left::OldRegister},
        Fault{"NewFileSyncDiskFull", false, Start::OldFile, "inject=fsync:error=ENOSPC:when=1",
              streamWriteError, Left::OldRegister},
        Fault{"NewNameSyncIoError", false, Start::NoFile, "inject=fsync:error=EIO:when=1",
              streamWriteError, Left::NoFile},
        Fault{"WriteDiskFull", false, Start::OldFile, "inject=write:error=ENOSPC:when=1",
              streamWriteError, Left::OldRegister},
        // The folder's sync comes after the rename: the new file already has
        // the name, but whether a power loss keeps it is not known.
        Fault{"FolderSyncIoError", false, Start::OldFile, "inject=fsync:error=EIO:when=2",
              streamWriteError, Left::NewRegister},
        Fault{"RenameIoError", false, Start::OldFile, "inject=renameat:error=EIO", streamWriteError,
              Left::OldRegister},
        // In place: the copy's sync, the folder's sync after it, the
        // rewrite, its sync; the old bytes go back each time.
        Fault{"InPlaceCopySyncIoError", false, Start::HardLinked, "inject=fsync:error=EIO:when=1",
              streamWriteError, Left::OldRegister},
        Fault{"InPlaceFolderSyncIoError", false, Start::HardLinked, "inject=fsync:error=EIO:when=2",
              streamWriteError, Left::OldRegister},
        Fault{"InPlaceRewriteDiskFull", false, Start::HardLinked,
              "inject=pwrite64:error=ENOSPC:when=2", streamWriteError, Left::OldRegister},
        Fault{"InPlaceRewriteSyncIoError", false, Start::HardLinked,
              "inject=fdatasync:error=EIO:when=1", streamWriteError, Left::OldRegister},
        // A file system that keeps no modes (FAT, also through FUSE) fails
        // fchmod() with ENOSYS: where the new file already has the old one's
        // mode there is nothing to set; where it has not, the file is
        // rewritten in place and its copy stays private.
        Fault{"ModesUnsupportedPrivateFile", false, Start::OldFile, "inject=fchmod:error=ENOSYS",
              nothing, Left::NewRegister, nullptr, 0600},
        Fault{"ModesUnsupported", false, Start::OldFile, "inject=fchmod:error=ENOSYS", nothing,
              Left::NewRegister, nullptr, 0644},
        Fault{"ModesUnsupportedInPlace", false, Start::HardLinked, "inject=fchmod:error=EOPNOTSUPP",
              nothing, Left::NewRegister, nullptr, 0644},
        // Kernel vfat refuses a mode it cannot hold with EPERM, even on a
        // file just made by the saver.
        Fault{"ModesRefusedInPlace", false, Start::HardLinked, "inject=fchmod:error=EPERM", nothing,
              Left::NewRegister, nullptr, 0644},
        // After the rename and the folder's sync the save is whole: a close
        // that fails then changes nothing in it.
        Fault{"CloseAfterSaveIoError", false, Start::OldFile, "inject=close:error=EIO", nothing,
              Left::NewRegister},
        Fault{"InPlaceCloseIoError", false, Start::HardLinked, "inject=close:error=EIO", nothing,
              Left::NewRegister},
        // A file the save made and cannot remove keeps no register in it.
        Fault{"AbandonedFileNotRemoved", false, Start::OldFile, "inject=fsync:error=EIO:when=1",
              streamWriteError, Left::OldRegister, "inject=unlinkat:error=EIO", 0, true},
        Fault{"InPlaceCopyNotRemoved", false, Start::HardLinked, "inject=unlinkat:error=EIO",
              nothing, Left::NewRegister, nullptr, 0, true},
        Fault{"InPlaceCopyNotRemovedAfterFailure", false, Start::HardLinked,
              "inject=fdatasync:error=EIO:when=1", streamWriteError, Left::OldRegister,
              "inject=unlinkat:error=EIO", 0, true},
        // The rewrite fails half done, and so does putting the old bytes back.
        Fault{"InPlaceOldBytesCannotGoBack", false, Start::HardLinked,
              "inject=ftruncate:error=EIO:when=2", streamWriteError, Left::OldRegister,
              "inject=pwrite64:error=EIO:when=3", 0, false, true},
        // A read that would wait, and a file cut short while it is read.
        Fault{"LoadWouldBlock", true, Start::OldFile, "inject=pread64:error=EAGAIN", cannotOpen,
              Left::OldRegister},
        Fault{"LoadCutShortOnce", true, Start::OldFile, "inject=pread64:retval=0:when=1", nothing,
              Left::OldRegister},
        Fault{"LoadCutShortEveryTime", true, Start::OldFile, "inject=pread64:retval=0", cannotOpen,
              Left::OldRegister}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

} // namespace
