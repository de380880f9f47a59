// After a save, whoever could read or write the file still can: its owner,
// group, mode bits and extended attributes (POSIX ACLs among them) are the
// old file's, and its other hard links still show it. Where the process may
// not give a new file the old one's owner or group, it rewrites the old file
// in place (after a synced copy), or says why it cannot.
#include "FileTestSupport.hpp"
#include "QtPrinters.hpp"
#include "registry/files/FileAttributes.hpp"
#include "registry/files/RecordFile.hpp"

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace registry;

namespace {

const QString newText = QStringLiteral(u"Preschool-2: lego \u2029");
const QByteArray newBytes = "Preschool-2: lego \r\n";
const QByteArray oldBytes = "Preschool-1: kukly \r\n";

// Users and groups that exist only as numbers.
constexpr uid_t user1 = 2001;
constexpr uid_t user2 = 2002;
constexpr gid_t team = 3001;

// A POSIX ACL as the kernel stores it in system.posix_acl_access: the owner
// rw, user 12345 rw, the group r, the mask rw, others nothing.
QByteArray aclGrantingUser12345() {
    QByteArray acl;
    const auto add32 = [&acl](quint32 value) {
        for (int shift = 0; shift < 32; shift += 8) {
            acl += char((value >> shift) & 0xFF);
        }
    };
    const auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
        acl += char(tag & 0xFF);
        acl += char(tag >> 8);
        acl += char(permissions & 0xFF);
        acl += char(permissions >> 8);
        add32(id);
    };
    constexpr quint32 none = 0xFFFFFFFF;
    add32(2);              // version
    entry(0x01, 6, none);  // owner
    entry(0x02, 6, 12345); // user 12345
    entry(0x04, 4, none);  // group
    entry(0x10, 6, none);  // mask
    entry(0x20, 0, none);  // others
    return acl;
}

QByteArray attribute(const QByteArray& path, const char* name) {
    char value[4096];
    const ssize_t size = ::getxattr(path.constData(), name, value, sizeof value);
    return size < 0 ? QByteArrayLiteral("(none)") : QByteArray(value, size);
}

struct stat statusOf(const QByteArray& path) {
    struct stat status {};
    ::stat(path.constData(), &status);
    return status;
}

class RecordFileOwner : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Other users reach the folder's files.
        ASSERT_EQ(::chmod(folder().constData(), 0755), 0);
    }

    [[nodiscard]] QByteArray folder() const { return QFile::encodeName(dir_.path()); }
    [[nodiscard]] QByteArray path(const char* name) const { return folder() + '/' + name; }
    [[nodiscard]] QString nameOf(const char* name) const { return QFile::decodeName(path(name)); }

    QTemporaryDir dir_;
};

TEST_F(RecordFileOwner, NewFileTakesModeAndExtendedAttributes) {
    const QByteArray file = path("x.txt");
    ASSERT_TRUE(writeBytes(file, oldBytes));
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    const QByteArray origin = "register of the year";
    if (::setxattr(file.constData(), "user.origin", origin.constData(), origin.size(), 0) != 0) {
        GTEST_SKIP() << "the file system takes no user attributes";
    }
    const QByteArray acl = aclGrantingUser12345();
    ASSERT_EQ(
        ::setxattr(file.constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0), 0);
    const struct stat before = statusOf(file);

    ASSERT_EQ(errorOf([&] { saveRecordFile(nameOf("x.txt"), newText); }), noError);
    const struct stat after = statusOf(file);
    EXPECT_EQ(readBytes(file), newBytes);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not rewritten";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(attribute(file, "user.origin"), origin);
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), acl);
    EXPECT_EQ(entriesOf(dir_.path()), QStringList{QStringLiteral("x.txt")});
}

// A folder's default ACL would give a new file access the old one did not grant.
TEST_F(RecordFileOwner, FolderDefaultAclDoesNotReachTheFile) {
    const QByteArray file = path("x.txt");
    ASSERT_TRUE(writeBytes(file, oldBytes));
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);
    const QByteArray acl = aclGrantingUser12345();
    if (::setxattr(folder().constData(), "system.posix_acl_default", acl.constData(), acl.size(),
                   0) != 0) {
        GTEST_SKIP() << "the file system takes no ACLs";
    }
    ASSERT_EQ(errorOf([&] { saveRecordFile(nameOf("x.txt"), newText); }), noError);
    EXPECT_EQ(readBytes(file), newBytes);
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), QByteArray("(none)"));
    EXPECT_EQ(statusOf(file).st_mode & 07777, 0600u);
}

// A replacement would leave the other names on the old bytes: the file is rewritten in place.
TEST_F(RecordFileOwner, HardLinksStillShowTheFile) {
    const QByteArray file = path("x.txt");
    ASSERT_TRUE(writeBytes(file, oldBytes + oldBytes));
    ASSERT_EQ(::link(file.constData(), path("y.txt").constData()), 0);
    const struct stat before = statusOf(file);
    ASSERT_EQ(errorOf([&] { saveRecordFile(nameOf("x.txt"), newText); }), noError);
    EXPECT_EQ(readBytes(file), newBytes);
    EXPECT_EQ(readBytes(path("y.txt")), newBytes);
    EXPECT_EQ(statusOf(file).st_ino, before.st_ino);
    EXPECT_EQ(statusOf(file).st_nlink, 2u);
    EXPECT_EQ(entriesOf(dir_.path()),
              (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
}

TEST_F(RecordFileOwner, RootSavingAUsersFileLeavesItTheirs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make files of other users";
    }
    const QByteArray file = path("x.txt");
    ASSERT_TRUE(writeBytes(file, oldBytes));
    ASSERT_EQ(::chown(file.constData(), user1, user1), 0);
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);
    ASSERT_EQ(errorOf([&] { saveRecordFile(nameOf("x.txt"), newText); }), noError);
    const struct stat after = statusOf(file);
    EXPECT_EQ(after.st_uid, user1);
    EXPECT_EQ(after.st_gid, gid_t(user1));
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(asUser({user1, user1, {}}, [&] { return readBytes(file).toStdString(); }),
              newBytes.toStdString());
}

struct OtherUsersFile {
    const char* name;
    mode_t folderMode;
    gid_t folderGroup;
    uid_t owner;
    gid_t group;
    mode_t mode;
    User saver;
    bool saves; // else refused: no copy of the old bytes can be made beside it
};

void PrintTo(const OtherUsersFile& c, std::ostream* os) {
    *os << c.name;
}

class SavedByAnotherUser : public RecordFileOwner,
                           public testing::WithParamInterface<OtherUsersFile> {};

// The saver may not give a new file the owner's name: the old file is
// rewritten in place, so it stays the owner's, with its group and mode.
TEST_P(SavedByAnotherUser, StaysTheOwnersOrIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make files of other users";
    }
    const OtherUsersFile& c = GetParam();
    const QByteArray sub = path("folder");
    ASSERT_EQ(::mkdir(sub.constData(), 0700), 0);
    ASSERT_EQ(::chown(sub.constData(), 0, c.folderGroup), 0);
    ASSERT_EQ(::chmod(sub.constData(), c.folderMode), 0);
    const QByteArray file = sub + "/x.txt";
    ASSERT_TRUE(writeBytes(file, oldBytes));
    ASSERT_EQ(::chown(file.constData(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
    const struct stat before = statusOf(file);
    const QString name = QFile::decodeName(file);

    const std::string message = asUser(
        c.saver, [&] { return errorOf([&] { saveRecordFile(name, newText); }).toStdString(); });
    const struct stat after = statusOf(file);
    if (c.saves) {
        EXPECT_EQ(message, noError.toStdString());
        EXPECT_EQ(readBytes(file), newBytes);
    } else {
        EXPECT_EQ(message, (QStringLiteral("Cannot create file ") + name).toStdString());
        EXPECT_EQ(readBytes(file), oldBytes);
    }
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(entriesOf(QFile::decodeName(sub)), QStringList{QStringLiteral("x.txt")});
    // The owner reads and writes it as before.
    EXPECT_EQ(asUser({c.owner, c.group, {}},
                     [&] {
                         const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
                         if (fd < 0) {
                             return std::string("cannot open it: ") + std::strerror(errno);
                         }
                         ::close(fd);
                         return readBytes(file).toStdString();
                     }),
              (c.saves ? newBytes : oldBytes).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedByAnotherUser,
    testing::Values(OtherUsersFile{"GroupMemberInGroupFolder", 0775, team, user2, team, 0660,
                                   User{user1, user1, {team}}, true},
                    OtherUsersFile{"WorldWritableFileInStickyFolder", 01777, 0, user2, user2, 0666,
                                   User{user1, user1, {}}, true},
                    OtherUsersFile{"GroupMemberWithoutFolderAccess", 0755, 0, user2, team, 0660,
                                   User{user1, user1, {team}}, false}),
    [](const testing::TestParamInfo<OtherUsersFile>& info) {
        return std::string(info.param.name);
    });

// A file saved under a new name is made as any program makes one: 0666 less the umask.
TEST_F(RecordFileOwner, NewFileTakesTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}, mode_t{027}, mode_t{0}}) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        const QByteArray file = path("new.txt");
        ::unlink(file.constData());
        const mode_t previous = ::umask(mask);
        const QString message = errorOf([&] { saveRecordFile(nameOf("new.txt"), newText); });
        ::umask(previous);
        ASSERT_EQ(message, noError);
        EXPECT_EQ(readBytes(file), newBytes);
        EXPECT_EQ(statusOf(file).st_mode & 07777, 0666 & ~mask);
    }
}

// The copy of the old bytes that an in-place save keeps beside the file
// belongs to the saver. Nobody who could not read or write the old file may
// through it: its group is the old file's where the saver could give it that
// group, else the saver's, whose members need not be in the old file's group.
TEST(CopyBesideTheFile, LetsInNobodyTheOldFileKeptOut) {
    for (mode_t mode = 0; mode <= 0777; ++mode) {
        for (const bool groupKept : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << mode
                                            << (groupKept ? ", group kept" : ", saver's group"));
            struct stat original {};
            original.st_mode = S_IFREG | mode;
            const mode_t copy = copyMode(original, groupKept);
            EXPECT_EQ(copy & 0600, 0600u) << "the saver reads and writes it";
            EXPECT_EQ(copy & ~mode_t{0666}, 0u) << "nothing is run and no special bit is set";
            for (const mode_t right : {mode_t{4}, mode_t{2}}) {
                const bool othersMay = (mode & right) != 0;
                const bool groupMay = (mode & (right << 3)) != 0;
                EXPECT_EQ((copy & right) != 0, othersMay) << "others, right " << right;
                // In the saver's group a member of the old file's group or an outsider may read.
                EXPECT_EQ((copy & (right << 3)) != 0, groupKept ? groupMay : groupMay && othersMay)
                    << "the copy's group, right " << right;
            }
        }
    }
}

// An inode flag of the folder for as long as it lives.
class FolderFlag {
public:
    FolderFlag(const QByteArray& folder, int flag)
        : fd_(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) {
            return;
        }
        int flags = flags_ | flag;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    FolderFlag(const FolderFlag&) = delete;
    FolderFlag& operator=(const FolderFlag&) = delete;
    ~FolderFlag() {
        if (set_) {
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] bool isSet() const { return set_; }

private:
    int fd_;
    int flags_ = 0;
    bool set_ = false;
};

// An append-only folder (chattr +a) takes new names and never lets them go:
// a save there could neither put its new file in place nor take it away.
TEST_F(RecordFileOwner, AppendOnlyFolderIsRefusedWithNothingLeft) {
    const QByteArray sub = path("folder");
    ASSERT_EQ(::mkdir(sub.constData(), 0755), 0);
    const QByteArray file = sub + "/x.txt";
    ASSERT_TRUE(writeBytes(file, oldBytes));
    const FolderFlag appendOnly(sub, FS_APPEND_FL);
    if (!appendOnly.isSet()) {
        GTEST_SKIP() << "cannot make the folder append-only (needs CAP_LINUX_IMMUTABLE and ext4)";
    }
    for (const char* name : {"x.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        const QString typed = QFile::decodeName(sub + '/' + name);
        EXPECT_EQ(errorOf([&] { saveRecordFile(typed, newText); }),
                  QStringLiteral("Cannot create file ") + typed);
        EXPECT_EQ(entriesOf(QFile::decodeName(sub)), QStringList{QStringLiteral("x.txt")});
        EXPECT_EQ(readBytes(file), oldBytes);
    }
}

} // namespace
