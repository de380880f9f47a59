// A save or a load asked to stop: it throws Stopped and leaves the file and
// its folder as they were; a save past its point of no return refuses the stop.
#include "FileTestSupport.hpp"
#include "QtPrinters.hpp"
#include "registry/files/RecordFile.hpp"
#include "registry/files/StopSwitch.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace registry;

namespace {

enum class Before { NoFile, OldFile, HardLinked };

struct StopCase {
    const char* name;
    Before before;
};

void PrintTo(const StopCase& stopCase, std::ostream* os) {
    *os << stopCase.name;
}

class StoppedSave : public testing::TestWithParam<StopCase> {};

const QByteArray oldBytes = registerBytes(3, "kukly");
// Longer than a piece the save writes at once.
const QString newText = QString::fromLatin1(registerBytes(400'000, "lego piramidy"))
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\u2029"));

} // namespace

TEST_P(StoppedSave, LeavesTheFolderAsItWas) {
    const StopCase& stopCase = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("r.txt"));
    if (stopCase.before != Before::NoFile) {
        ASSERT_TRUE(writeBytes(QFile::encodeName(name), oldBytes));
    }
    if (stopCase.before == Before::HardLinked) {
        ASSERT_EQ(
            ::link(QFile::encodeName(name).constData(),
                   QFile::encodeName(folder.filePath(QStringLiteral("link.txt"))).constData()),
            0);
    }
    const QStringList entries = entriesOf(folder.path());
    StopSwitch stop;
    ASSERT_TRUE(stop.requestStop());
    EXPECT_THROW(saveRecordFile(name, newText, stop), Stopped);
    EXPECT_EQ(entriesOf(folder.path()), entries);
    if (stopCase.before != Before::NoFile) {
        EXPECT_EQ(readBytes(QFile::encodeName(name)), oldBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Stop, StoppedSave,
                         testing::Values(StopCase{"NoFile", Before::NoFile},
                                         StopCase{"OldFile", Before::OldFile},
                                         StopCase{"HardLinked", Before::HardLinked}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoppedLoad, ThrowsStoppedAndReadsNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(writeBytes(QFile::encodeName(name), oldBytes));
    StopSwitch stop;
    ASSERT_TRUE(stop.requestStop());
    EXPECT_THROW((void)loadRecordFile(name, stop), Stopped);
    EXPECT_EQ(
        loadRecordFile(name, StopSwitch()),
        QString::fromLatin1(oldBytes).replace(QStringLiteral("\r\n"), QStringLiteral("\u2029")));
}

// A save not asked to stop runs to its end, and a stop asked after its point
// of no return is refused: the save writes its new bytes all the same.
TEST(StopSwitch, AStopAfterThePointOfNoReturnIsRefused) {
    StopSwitch late;
    EXPECT_NO_THROW(late.check());
    EXPECT_NO_THROW(late.passPointOfNoReturn());
    EXPECT_FALSE(late.requestStop());
    EXPECT_NO_THROW(late.check());
    StopSwitch early;
    EXPECT_TRUE(early.requestStop());
    EXPECT_TRUE(early.requestStop());
    EXPECT_THROW(early.check(), Stopped);
    EXPECT_THROW(early.passPointOfNoReturn(), Stopped);
}

TEST(StopSwitch, ASaveNotStoppedWritesItsBytes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(writeBytes(QFile::encodeName(name), oldBytes));
    StopSwitch stop;
    saveRecordFile(name, newText, stop);
    EXPECT_FALSE(stop.requestStop());
    EXPECT_EQ(loadRecordFile(name), newText);
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("r.txt")});
}
