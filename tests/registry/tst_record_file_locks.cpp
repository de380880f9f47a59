// Other programs' locks keep a save and a load off as they would on the
// other platform's sharing modes: a shared lock (a reader) lets loads in but
// not saves, an exclusive one (a writer) keeps both off. Whichever family of
// lock the other program takes: flock(), fcntl() record locks, lockf() or
// open-file-description locks.
#include "FileTestSupport.hpp"
#include "ForeignLock.hpp"
#include "QtPrinters.hpp"
#include "registry/RecordFile.hpp"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace registry;

namespace {

struct LockCase {
    const char* name;
    ForeignLock::Family family;
    bool loads; // whether a load goes ahead while it is held
};

void PrintTo(const LockCase& lockCase, std::ostream* os) {
    *os << lockCase.name;
}

class HeldByAnotherProgram : public testing::TestWithParam<LockCase> {};

TEST_P(HeldByAnotherProgram, RefusesWhatTheLockForbids) {
    const LockCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("x.txt"));
    const QByteArray path = QFile::encodeName(name);
    ASSERT_TRUE(writeBytes(path, "ball\r\n"));
    {
        const ForeignLock lock(path, c.family);
        ASSERT_TRUE(lock.isHeld());
        EXPECT_EQ(errorOf([&] { (void)loadRecordFile(name); }),
                  c.loads ? noError : QStringLiteral("Cannot open file ") + name);
        EXPECT_EQ(errorOf([&] { saveRecordFile(name, u"doll\u2029"); }),
                  QStringLiteral("Cannot create file ") + name);
        EXPECT_EQ(readBytes(path), QByteArray("ball\r\n"));
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
    }
    // Once the other program lets go, both work.
    EXPECT_EQ(errorOf([&] { saveRecordFile(name, u"doll\u2029"); }), noError);
    EXPECT_EQ(loadRecordFile(name), QStringLiteral(u"doll\u2029"));
}

INSTANTIATE_TEST_SUITE_P(
    Families, HeldByAnotherProgram,
    testing::Values(LockCase{"FlockShared", ForeignLock::FlockShared, true},
                    LockCase{"FlockExclusive", ForeignLock::FlockExclusive, false},
                    LockCase{"FcntlRead", ForeignLock::FcntlRead, true},
                    LockCase{"FcntlWrite", ForeignLock::FcntlWrite, false},
                    LockCase{"Lockf", ForeignLock::Lockf, false},
                    LockCase{"OfdRead", ForeignLock::OfdRead, true},
                    LockCase{"OfdWrite", ForeignLock::OfdWrite, false}),
    [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

} // namespace
