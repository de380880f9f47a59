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
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>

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

// What work returns, run in a child process that is given until the deadline:
// nullopt if it has not answered by then (it is killed).
std::optional<std::string> answerWithin(std::chrono::seconds deadline,
                                        const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return "cannot make a pipe";
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string answer = work();
        const ssize_t written = ::write(pipe[1], answer.data(), answer.size());
        ::_exit(written == ssize_t(answer.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::optional<std::string> answer = std::string();
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{pipe[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) == 0) {
            answer.reset();
            break;
        }
        char buffer[512];
        const ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        answer->append(buffer, std::size_t(count));
    }
    ::close(pipe[0]);
    if (child > 0) {
        if (!answer) {
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return answer;
}

// Far longer than a refusal takes on the busiest machine; the lock is held far longer still.
constexpr std::chrono::seconds deadline{10};

// Waiting for the lock would hang the window: a save or a load that another
// program's lock keeps off is refused at once, never after the lock goes.
TEST_P(HeldByAnotherProgram, IsRefusedWithoutWaitingForIt) {
    const LockCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("x.txt"));
    const QByteArray path = QFile::encodeName(name);
    ASSERT_TRUE(writeBytes(path, "ball\r\n"));
    const ForeignLock lock(path, c.family);
    ASSERT_TRUE(lock.isHeld());
    const std::optional<std::string> saved = answerWithin(deadline, [&] {
        return errorOf([&] { saveRecordFile(name, u"doll\u2029"); }).toStdString();
    });
    ASSERT_TRUE(saved.has_value()) << "the save waited for the other program's lock";
    EXPECT_EQ(*saved, (QStringLiteral("Cannot create file ") + name).toStdString());
    if (!c.loads) {
        const std::optional<std::string> loaded = answerWithin(
            deadline, [&] { return errorOf([&] { (void)loadRecordFile(name); }).toStdString(); });
        ASSERT_TRUE(loaded.has_value()) << "the load waited for the other program's lock";
        EXPECT_EQ(*loaded, (QStringLiteral("Cannot open file ") + name).toStdString());
    }
    EXPECT_EQ(readBytes(path), QByteArray("ball\r\n"));
}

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
        // Within the deadline, so that a call that waits fails this test, not the whole run.
        const std::optional<std::string> answers = answerWithin(deadline, [&] {
            return (errorOf([&] { (void)loadRecordFile(name); }) + u'\n' +
                    errorOf([&] { saveRecordFile(name, u"doll\u2029"); }))
                .toStdString();
        });
        ASSERT_TRUE(answers.has_value()) << "a call waited for the other program's lock";
        EXPECT_EQ(*answers, ((c.loads ? noError : QStringLiteral("Cannot open file ") + name) +
                             u'\n' + QStringLiteral("Cannot create file ") + name)
                                .toStdString());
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
