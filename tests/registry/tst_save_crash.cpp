// A save against power loss: every state that a crash at any moment of one
// real save may leave on disk holds the old register or the new one, whole,
// and once the save has returned, the new one.
//
// record_save_child (save_child.cpp) makes the save under strace, which
// records its calls with all their bytes; CrashStates.cpp turns them into file
// system operations and lists each state a crash after any of them may leave,
// under an ordered and a weak model of the disk. The trace is checked first:
// the operations, made in full, must leave what the save really left.
//
// A state where the file is half rewritten in place must hold, beside it, the
// copy of the old register under the name that tells the next load so: each
// such state is made on disk and loaded, and the load must give the old
// register and put it back.
//
// The controls run the same save with one sync made a no-op by strace
// (inject=...:retval=0: the call is not made and reports success): the
// program goes on as if the bytes were safe, and the states must show the loss.
#include "CrashStates.hpp"
#include "FileTestSupport.hpp"
#include "TracedChild.hpp"
#include "harness/Files.hpp"
#include "registry/files/RecordFile.hpp"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using harness::writeFile;

namespace {

// Every line differs, and the old register is the longer, so that a mixture
// or an old tail behind new bytes passes as neither.
const QByteArray oldRegister = registerBytes(300, "kukly lego myachi kubiki ");
const QByteArray newRegister = registerBytes(250, "lego mashinki \xD0\xBC\xD1\x8F\xD1\x87 ");
const QString oldText = registry::textFromRecordBytes(oldRegister);
const QString newText = registry::textFromRecordBytes(newRegister);

const QByteArray targetName = "x.txt";
const QByteArray linkName = "y.txt"; // a second hard link to the target

// The calls that change a folder or its files, with every byte written.
const std::vector<std::string> traceOptions = {
    "-xx", "-s", "1048576", "-e",
    "trace=openat,write,pwrite64,ftruncate,fdatasync,fsync,renameat,renameat2,unlinkat,close,"
    "fchmod,fchown,fsetxattr,fremovexattr"};

struct Scenario {
    const char* name;
    const char* title;
    bool oldFile;  // the target exists before the save
    bool hardLink; // and has a second name: the save rewrites it in place
    // Saved by the relative name from inside a folder whose name is not
    // UTF-8, beside one whose name is what text would make of it.
    bool byteNamedFolder = false;
    // The old file has a mode of its own and an extended attribute, which the
    // new file must take and keep through a power loss.
    bool ownMetadata = false;
    // The old file is root's, group-writable for nobody's group, and nobody
    // saves it: in place, as nobody cannot give a new file to root.
    bool othersFile = false;
};

void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

const Scenario overOldRegister{"OverOldRegister", "Save over the old register", true, false};
const Scenario toNewName{"ToNewName", "Save to a name that did not exist", false, false};
const Scenario hardLinked{"HardLinked", "Save over a file with two hard links (in place)", true,
                          true};
const Scenario byteNamedFolder{"FolderNamedByBytes",
                               "Save by a relative name in a folder whose name is not UTF-8", true,
                               false, true};
const Scenario ownMetadata{"ModeAndAttribute",
                           "Save over a file of mode 0640 with an extended attribute",
                           true,
                           false,
                           false,
                           true};
const Scenario ownMetadataInPlace{
    "ModeAndAttributeInPlace",
    "Save over a file of mode 0640 with an extended attribute and two hard links (in place)",
    true,
    true,
    false,
    true};

const Scenario othersFile{
    "OthersGroupWritableFile",
    "Save by nobody over root's file that nobody's group may write (in place)",
    true,
    false,
    false,
    false,
    true};

const QByteArray attributeName = "user.origin";
const QByteArray attributeValue = "register of the year";

mode_t currentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

const QByteArray decoyFolder = "\xef\xbf\xbd";
const QByteArray decoyBytes = "Preschool-9: decoy \r\n";

class SaveCrash : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(writeFile(source_, newRegister));
        ASSERT_TRUE(writeFile(log_, QByteArray()));
    }

    void TearDown() override {
        for (const QByteArray& folder : {folder_, base_ + '/' + decoyFolder}) {
            if (DIR* const listing = ::opendir(folder.constData())) {
                while (const dirent* entry = ::readdir(listing)) {
                    ::unlink((folder + '/' + entry->d_name).constData());
                }
                ::closedir(listing);
            }
            ::rmdir(folder.constData());
        }
    }

    // The folder before the save, as the model sees it: names of one inode share a file.
    void prepare(const Scenario& scenario, FolderState& before) {
        folder_ = base_ + (scenario.byteNamedFolder ? "/\xff" : "/folder");
        ASSERT_EQ(::mkdir(folder_.constData(), 0755), 0);
        if (scenario.byteNamedFolder) {
            ASSERT_EQ(::mkdir((base_ + '/' + decoyFolder).constData(), 0755), 0);
            ASSERT_TRUE(writeBytes(base_ + '/' + decoyFolder + '/' + targetName, decoyBytes));
        }
        if (scenario.oldFile) {
            ASSERT_TRUE(writeBytes(folderPath(targetName), oldRegister));
        }
        if (scenario.ownMetadata) {
            ASSERT_EQ(::chmod(folderPath(targetName).constData(), 0640), 0);
            if (::setxattr(folderPath(targetName).constData(), attributeName.constData(),
                           attributeValue.constData(), std::size_t(attributeValue.size()),
                           0) != 0) {
                GTEST_SKIP() << "the file system takes no user attributes";
            }
        }
        if (scenario.othersFile) {
            if (::geteuid() != 0) {
                GTEST_SKIP() << "only root can give a file to another user";
            }
            // nobody makes files in the folder, reads the new register and writes the log.
            ASSERT_EQ(::chmod(base_.constData(), 0711), 0);
            ASSERT_EQ(::chown(folder_.constData(), nobody, gid_t(-1)), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(source_).constData(), 0644), 0);
            ASSERT_EQ(::chown(QFile::encodeName(log_).constData(), nobody, gid_t(-1)), 0);
            ASSERT_EQ(::chown(folderPath(targetName).constData(), 0, nobody), 0);
            ASSERT_EQ(::chmod(folderPath(targetName).constData(), 0664), 0);
        }
        if (scenario.hardLink) {
            ASSERT_EQ(::link(folderPath(targetName).constData(), folderPath(linkName).constData()),
                      0);
        }
        before = folderNow();
    }

    [[nodiscard]] QByteArray folderPath(const QByteArray& name) const {
        return folder_ + '/' + name;
    }

    // What the folder holds now.
    [[nodiscard]] FolderState folderNow() const {
        FolderState state;
        std::map<ino_t, int> fileOfInode;
        DIR* const listing = ::opendir(folder_.constData());
        if (listing == nullptr) {
            return state;
        }
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name = entry->d_name;
            struct stat status {};
            if (name == "." || name == ".." ||
                ::lstat(folderPath(name).constData(), &status) != 0) {
                continue;
            }
            const auto [found, added] = fileOfInode.emplace(status.st_ino, state.files.size());
            if (added) {
                state.addFile(readBytes(folderPath(name)), metadataOf(folderPath(name), status));
            }
            state.entries[name] = found->second;
        }
        ::closedir(listing);
        return state;
    }

    static FileMetadata metadataOf(const QByteArray& path, const struct stat& status) {
        FileMetadata metadata{status.st_mode & 07777, status.st_uid, status.st_gid, {}};
        char names[4096];
        const ssize_t size = ::listxattr(path.constData(), names, sizeof names);
        for (const QByteArray& name : QByteArray(names, std::max<ssize_t>(size, 0)).split('\0')) {
            char value[4096];
            const ssize_t length = name.isEmpty() ? -1
                                                  : ::getxattr(path.constData(), name.constData(),
                                                               value, sizeof value);
            if (length >= 0) {
                metadata.attributes[name] = QByteArray(value, length);
            }
        }
        return metadata;
    }

    // Saves under strace (with injection, if any) and lists every crash state
    // that breaks the save's promise.
    // What a load of the target gives in a state made on disk in a folder of its
    // own, and what the target then holds; the folder is gone afterwards.
    [[nodiscard]] std::string loadIn(const FolderState& state, bool& putBack) const {
        const QByteArray place = base_ + "/state";
        std::map<int, QByteArray> made; // file -> its first name
        std::string result;
        if (::mkdir(place.constData(), 0755) != 0) {
            return "(cannot make the folder)";
        }
        for (const auto& [name, file] : state.entries) {
            const QByteArray path = place + '/' + name;
            const auto first = made.find(file);
            if (first != made.end()) {
                if (::link(first->second.constData(), path.constData()) != 0) {
                    result = "(cannot link " + name.toStdString() + ")";
                }
                continue;
            }
            made.emplace(file, path);
            if (!writeBytes(path, state.files[std::size_t(file)]) ||
                ::chmod(path.constData(), state.metadata[std::size_t(file)].mode) != 0 ||
                ::chown(path.constData(), state.metadata[std::size_t(file)].owner,
                        state.metadata[std::size_t(file)].group) != 0) {
                result = "(cannot make " + name.toStdString() + ")";
            }
        }
        if (result.empty()) {
            QString text;
            try {
                text = loadRecordFile(QFile::decodeName(place + '/' + targetName));
            } catch (const std::exception& error) {
                result = std::string("the load failed: ") + error.what();
            }
            const QByteArray left = readBytes(place + '/' + targetName);
            putBack = left == oldRegister &&
                      state.files[std::size_t(state.entries.at(targetName))] != oldRegister;
            if (result.empty()) {
                result = text == oldText   ? (left == oldRegister ? "the old register"
                                                                  : "the old register, not put back")
                         : text == newText ? "the new register"
                                           : "other bytes";
            }
        }
        if (DIR* const listing = ::opendir(place.constData())) {
            int left = 0;
            while (const dirent* entry = ::readdir(listing)) {
                left += QByteArrayView(entry->d_name).endsWith(".old") ? 1 : 0;
                ::unlink((place + '/' + entry->d_name).constData());
            }
            ::closedir(listing);
            if (left != 0 && result.rfind("the load failed", 0) != 0) {
                result += ", and a copy still beside it";
            }
        }
        ::rmdir(place.constData());
        return result;
    }

    void saveAndCheck(const Scenario& scenario, const std::string& injection,
                      std::vector<std::string>& problems, std::size_t& states,
                      std::size_t& operationCount) {
        FolderState before;
        ASSERT_NO_FATAL_FAILURE(prepare(scenario, before));
        if (IsSkipped()) {
            return;
        }
        std::vector<std::string> strace = traceOptions;
        if (!injection.empty()) {
            strace.insert(strace.end(), {"-e", injection});
        }
        int status = 0;
        {
            // The save runs where the current folder is, and names the file from there.
            const CurrentFolder inside(scenario.byteNamedFolder ? folder_ : base_);
            ASSERT_TRUE(inside.changed());
            const QByteArray target =
                scenario.byteNamedFolder ? targetName : folderPath(targetName);
            ASSERT_NO_FATAL_FAILURE(runTraced({source_.toStdString(), target.toStdString()}, strace,
                                              log_.toStdString(), scenario.othersFile, status));
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == childDone)
            << "the save " << describeStatus(status);

        std::string error;
        const Creator creator = scenario.othersFile
                                    ? Creator{nobody, gid_t(nobody), currentUmask()}
                                    : Creator{::geteuid(), ::getegid(), currentUmask()};
        const std::vector<FileOperation> operations = operationsOfTrace(
            log_, scenario.byteNamedFolder ? QByteArray(".") : folder_, before, creator, error);
        ASSERT_TRUE(error.empty()) << error;
        operationCount = operations.size();
        // The operations, made in full, leave what the save left.
        const FolderState modelled = applyAll(before, operations);
        const FolderState real = folderNow();
        ASSERT_EQ(modelled.entries.size(), real.entries.size());
        for (const auto& [name, file] : real.entries) {
            ASSERT_TRUE(modelled.entries.contains(name)) << name.toStdString();
            ASSERT_EQ(modelled.files[std::size_t(modelled.entries.at(name))],
                      real.files[std::size_t(file)])
                << name.toStdString();
            ASSERT_EQ(modelled.metadata[std::size_t(modelled.entries.at(name))].describe(),
                      real.metadata[std::size_t(file)].describe())
                << name.toStdString();
        }
        // What the old file let in, which the new register must keep.
        const FileMetadata oldMetadata =
            scenario.oldFile ? before.metadata[std::size_t(before.entries.at(targetName))]
                             : FileMetadata();

        if (scenario.byteNamedFolder) {
            EXPECT_EQ(readBytes(base_ + '/' + decoyFolder + '/' + targetName), decoyBytes);
        }
        std::vector<QByteArray> names{targetName};
        if (scenario.hardLink) {
            names.push_back(linkName);
        }
        const auto check = [&](const FolderState& state, std::size_t made,
                               const std::string&) -> std::string {
            for (const auto& [name, file] : state.entries) {
                const bool copy = std::find(names.begin(), names.end(), name) == names.end() &&
                                  state.files[std::size_t(file)] == oldRegister;
                const mode_t copyMode = state.metadata[std::size_t(file)].mode;
                if (copy && scenario.oldFile && (copyMode & 0077 & ~oldMetadata.mode) != 0) {
                    return "the copy " + name.toStdString() + " lets in more than the old file (" +
                           state.metadata[std::size_t(file)].describe() + ")";
                }
            }
            for (const QByteArray& name : names) {
                const auto found = state.entries.find(name);
                const bool absent = found == state.entries.end();
                const QByteArray bytes =
                    absent ? QByteArray() : state.files[std::size_t(found->second)];
                const std::string holds =
                    absent ? "nothing"
                           : (bytes == oldRegister
                                  ? "the old register"
                                  : (bytes == newRegister
                                         ? "the new register"
                                         : std::to_string(bytes.size()) + " other bytes"));
                const FileMetadata& metadata =
                    absent ? oldMetadata : state.metadata[std::size_t(found->second)];
                if (scenario.oldFile && bytes == newRegister && !(metadata == oldMetadata)) {
                    return name.toStdString() + " holds the new register with " +
                           metadata.describe() + ", not the old file's " + oldMetadata.describe();
                }
                if (made == operations.size()) {
                    if (bytes != newRegister || absent) {
                        return "the save returned, but " + name.toStdString() + " holds " + holds;
                    }
                    continue;
                }
                const bool whole =
                    absent ? !scenario.oldFile : bytes == oldRegister || bytes == newRegister;
                if (!whole) {
                    // The next load must find the copy and put the old register back.
                    bool putBack = false;
                    const std::string loaded = loadIn(state, putBack);
                    if (loaded != "the old register" || !putBack) {
                        return name.toStdString() + " holds " + holds + ", and its load gives " +
                               loaded;
                    }
                    ++putBackStates;
                    return {};
                }
            }
            return {};
        };
        states = forEachCrashState(before, operations, check, problems);
    }

    std::size_t putBackStates = 0; // states half rewritten that a load put right

    QTemporaryDir dir_;
    const QByteArray base_ = QFile::encodeName(dir_.path());
    QByteArray folder_; // where the save goes, named by bytes
    const QString source_ = dir_.filePath(QStringLiteral("new.txt"));
    const QString log_ = dir_.filePath(QStringLiteral("strace.log"));
};

class EveryCrashState : public SaveCrash, public testing::WithParamInterface<Scenario> {};

TEST_P(EveryCrashState, HoldsOldOrNewRegisterWhole) {
    const Scenario& scenario = GetParam();
    std::vector<std::string> problems;
    std::size_t states = 0;
    std::size_t operations = 0;
    ASSERT_NO_FATAL_FAILURE(saveAndCheck(scenario, {}, problems, states, operations));
    EXPECT_GT(states, operations);
    for (const std::string& problem : problems) {
        ADD_FAILURE() << problem;
    }
    std::cout << scenario.title << ": " << operations << " file system operations, " << states
              << " crash states, " << problems.size() << " that break the promise, "
              << putBackStates << " half rewritten that the next load put right\n"
              << std::flush;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EveryCrashState,
                         testing::Values(overOldRegister, toNewName, hardLinked, byteNamedFolder,
                                         ownMetadata, ownMetadataInPlace, othersFile),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

struct Control {
    const char* name;
    Scenario scenario;
    const char* injection; // the sync that strace makes a no-op
};

void PrintTo(const Control& control, std::ostream* os) {
    *os << control.name;
}

class WithoutOneSync : public SaveCrash, public testing::WithParamInterface<Control> {};

// The states must show what a save without each of its syncs would lose.
TEST_P(WithoutOneSync, LosesTheRegister) {
    const Control& control = GetParam();
    std::vector<std::string> problems;
    std::size_t states = 0;
    std::size_t operations = 0;
    ASSERT_NO_FATAL_FAILURE(
        saveAndCheck(control.scenario, control.injection, problems, states, operations));
    ASSERT_FALSE(problems.empty()) << "no crash state shows the missing sync";
    std::cout << control.name << ": " << problems.size() << " of " << states
              << " crash states break the promise, such as\n  " << problems.front() << "\n"
              << std::flush;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, WithoutOneSync,
    testing::Values(
        Control{"NewFileUnsynced", overOldRegister, "inject=fsync:retval=0:when=1"},
        Control{"FolderUnsynced", overOldRegister, "inject=fsync:retval=0:when=2"},
        Control{"NewNameFileUnsynced", toNewName, "inject=fsync:retval=0:when=1"},
        Control{"NewNameFolderUnsynced", toNewName, "inject=fsync:retval=0:when=2"},
        Control{"InPlaceCopyUnsynced", hardLinked, "inject=fsync:retval=0:when=1"},
        Control{"InPlaceCopyNameUnsynced", hardLinked, "inject=fsync:retval=0:when=2"},
        Control{"InPlaceRewriteUnsynced", hardLinked, "inject=fdatasync:retval=0:when=1"},
        Control{"ByteNamedFolderUnsynced", byteNamedFolder, "inject=fsync:retval=0:when=2"}),
    [](const testing::TestParamInfo<Control>& info) { return std::string(info.param.name); });

} // namespace
