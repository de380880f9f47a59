// A save that rewrites a file in place first keeps a copy of the old register
// beside it, named x.txt.XXXXXX.<new>.<old>.old once it is whole, where <new>
// and <old> are the 64-bit FNV-1a hashes of the new and the old bytes in 16
// hex digits. A copy under that name left by a save cut short (killed, or the
// power lost) is found by the next load or save of the file: the old register
// goes back where the file holds neither register, and the copy goes; where
// the old register is needed and cannot go back, the load or save is refused
// with a message naming the copy, and both stay as they are.
#include "FileTestSupport.hpp"
#include "QtPrinters.hpp"
#include "registry/files/RecordFile.hpp"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace registry;

namespace {

QByteArray registerBytes(int lines, const char* toys) {
    QByteArray bytes;
    for (int line = 1; line <= lines; ++line) {
        bytes += "Preschool-" + QByteArray::number(line) + ": " + toys + "\r\n";
    }
    return bytes;
}

// The old register is the longer, so that a rewrite cut short leaves its tail.
const QByteArray oldBytes = registerBytes(40, "kukly lego myachi kubiki ");
const QByteArray newBytes = registerBytes(30, "lego mashinki ");
const QByteArray mixedBytes = newBytes + oldBytes.mid(newBytes.size());
// What another program may have put in the file.
const QByteArray otherBytes = "Preschool-1: written by another program\r\n";

QByteArray fnvHex(const QByteArray& bytes) {
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    return QByteArray::number(hash, 16).rightJustified(16, '0');
}

const QByteArray copyName = "x.txt.Ab3dE9." + fnvHex(newBytes) + '.' + fnvHex(oldBytes) + ".old";
const QByteArray secondCopyName =
    "x.txt.Zz0yY1." + fnvHex(newBytes) + '.' + fnvHex(oldBytes) + ".old";

enum class Holds { Old, New, Mixed, Other };
enum class CopyHolds { Old, Emptied, PartOfOld };
enum class Call { Load, Save };
// Who makes the load or save: this process (root or not), or nobody, who
// may read the file (0644, the test's) and neither write it nor the folder.
enum class Who { Me, Nobody };

struct Case {
    const char* name;
    Holds file;
    CopyHolds copy;
    Call call;
    bool copyOfStranger = false; // the copy is user 2001's, who could not write the file
    bool twoCopies = false;
    Who who = Who::Me;
    // Expected:
    bool refusedNamingCopy = false;
    Holds fileAfter = Holds::Old; // what the file holds (for a load: what it gave) after the call
    bool copyStays = false;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

QByteArray bytesOf(Holds holds) {
    switch (holds) {
    case Holds::Old:
        return oldBytes;
    case Holds::New:
        return newBytes;
    case Holds::Mixed:
        return mixedBytes;
    case Holds::Other:
        break;
    }
    return otherBytes;
}

QByteArray bytesOf(CopyHolds holds) {
    switch (holds) {
    case CopyHolds::Old:
        return oldBytes;
    case CopyHolds::Emptied:
        return {};
    case CopyHolds::PartOfOld:
        break;
    }
    return oldBytes.left(oldBytes.size() / 2);
}

class RewriteCopy : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(::chmod(folder_.constData(), 0755), 0);
    }

    [[nodiscard]] QByteArray path(const QByteArray& name) const { return folder_ + '/' + name; }

    QTemporaryDir dir_;
    const QByteArray folder_ = QFile::encodeName(dir_.path());
};

TEST_P(RewriteCopy, PutsTheOldRegisterBackOrSaysWhereItIs) {
    const Case& c = GetParam();
    if ((c.copyOfStranger || c.who == Who::Nobody) && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give files to other users and act as them";
    }
    ASSERT_TRUE(writeBytes(path("x.txt"), bytesOf(c.file)));
    ASSERT_TRUE(writeBytes(path(copyName), bytesOf(c.copy)));
    ASSERT_EQ(::chmod(path("x.txt").constData(), 0644), 0);
    ASSERT_EQ(::chmod(path(copyName).constData(), 0644), 0);
    if (c.copyOfStranger) {
        ASSERT_EQ(::chown(path(copyName).constData(), 2001, 2001), 0);
    }
    if (c.twoCopies) {
        ASSERT_TRUE(writeBytes(path(secondCopyName), oldBytes));
    }
    const QString name = QFile::decodeName(path("x.txt"));
    const auto work = [&] {
        QString loaded;
        QString message = errorOf([&] {
            if (c.call == Call::Load) {
                loaded = loadRecordFile(name);
            } else {
                saveRecordFile(name, textFromRecordBytes(newBytes));
            }
        });
        return (message + u'\n' + loaded).toStdString();
    };
    const QStringList result =
        QString::fromStdString(c.who == Who::Nobody ? asUser({65534, 65534, {}}, work) : work())
            .split(u'\n');
    ASSERT_EQ(result.size(), 2) << result.join(u'\n').toStdString();

    const QByteArray fileAfter = bytesOf(c.fileAfter);
    if (c.refusedNamingCopy) {
        const QString refusal = c.call == Call::Load ? QStringLiteral("Cannot open file ")
                                                     : QStringLiteral("Cannot create file ");
        if (c.twoCopies) {
            EXPECT_TRUE(result[0] == refusal + QFile::decodeName(path(copyName)) ||
                        result[0] == refusal + QFile::decodeName(path(secondCopyName)))
                << result[0].toStdString();
        } else {
            EXPECT_EQ(result[0], refusal + QFile::decodeName(path(copyName)));
        }
    } else {
        EXPECT_EQ(result[0], noError);
        if (c.call == Call::Load) {
            EXPECT_EQ(result[1], textFromRecordBytes(fileAfter));
        }
    }
    EXPECT_EQ(readBytes(path("x.txt")), fileAfter);
    const QStringList entries = entriesOf(QFile::decodeName(folder_));
    EXPECT_EQ(entries.contains(QString::fromLatin1(copyName)), c.copyStays)
        << entries.join(u", ").toStdString();
    if (c.copyStays) {
        EXPECT_EQ(readBytes(path(copyName)), bytesOf(c.copy)) << "the copy was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteCopy,
    testing::Values(
        // A rewrite cut short: the old register goes back, then the load or save goes on.
        Case{"HalfRewrittenLoaded", Holds::Mixed, CopyHolds::Old, Call::Load},
        Case{"HalfRewrittenSaved", Holds::Mixed, CopyHolds::Old, Call::Save, false, false, Who::Me,
             false, Holds::New},
        // A rewrite that got to its end, or never began: the file stays as it is.
        Case{"RewriteFinished", Holds::New, CopyHolds::Old, Call::Load, false, false, Who::Me,
             false, Holds::New},
        Case{"RewriteNeverBegun", Holds::Old, CopyHolds::Old, Call::Load},
        // A save that could not take its copy away emptied it: what another
        // program wrote in the file since stays.
        Case{"EmptiedCopy", Holds::Other, CopyHolds::Emptied, Call::Load, false, false, Who::Me,
             false, Holds::Other},
        // The old register is needed and cannot go back.
        Case{"CopyNotWhole", Holds::Mixed, CopyHolds::PartOfOld, Call::Load, false, false, Who::Me,
             true, Holds::Mixed, true},
        Case{"CopyNotWholeOnSave", Holds::Mixed, CopyHolds::PartOfOld, Call::Save, false, false,
             Who::Me, true, Holds::Mixed, true},
        Case{"CopyOfAStranger", Holds::Mixed, CopyHolds::Old, Call::Load, true, false, Who::Me,
             true, Holds::Mixed, true},
        Case{"TwoCopies", Holds::Mixed, CopyHolds::Old, Call::Load, false, true, Who::Me, true,
             Holds::Mixed, true},
        Case{"FileReadOnlyForTheLoad", Holds::Mixed, CopyHolds::Old, Call::Load, false, false,
             Who::Nobody, true, Holds::Mixed, true},
        // Nothing needs to go back: the load goes on, the copy stays where it cannot go.
        Case{"FileReadOnlyButWhole", Holds::New, CopyHolds::Old, Call::Load, false, false,
             Who::Nobody, false, Holds::New, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A file whose name leaves no room beside it for the copy's longer name is not
// rewritten in place: a copy that the next load could not find would leave a
// rewrite cut short unannounced. Replacing it needs no copy.
TEST(RewriteCopyName, TooLongForACopyRefusesOnlyTheRewrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray longName = folder + '/' + QByteArray(230, 'r');
    const QByteArray link = folder + "/second";
    ASSERT_TRUE(writeBytes(longName, oldBytes));
    const QString name = QFile::decodeName(longName);
    EXPECT_EQ(errorOf([&] { saveRecordFile(name, textFromRecordBytes(newBytes)); }), noError);
    EXPECT_EQ(readBytes(longName), newBytes);
    // A second hard link: the save would have to rewrite the file in place.
    ASSERT_EQ(::link(longName.constData(), link.constData()), 0);
    EXPECT_EQ(errorOf([&] { saveRecordFile(name, textFromRecordBytes(oldBytes)); }),
              QStringLiteral("Cannot create file ") + name);
    EXPECT_EQ(readBytes(longName), newBytes);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{QString(230, u'r'), QStringLiteral("second")}));
}

} // namespace
