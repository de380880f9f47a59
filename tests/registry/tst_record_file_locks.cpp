// Other programs' locks keep a save and a load off as they would on the
// other platform's sharing modes: a shared lock (a reader) lets loads in but
// not saves, an exclusive one (a writer) keeps both off. Whichever family of
// lock the other program takes: flock(), fcntl() record locks, lockf() or
// open-file-description locks.
#include "FileTestSupport.hpp"
#include "ForeignLock.hpp"
#include "QtPrinters.hpp"
#include "registry/files/RecordFile.hpp"

#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <tuple>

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

// What is tried while the other program holds its lock.
enum class Call { Load, Save };

void PrintTo(Call call, std::ostream* os) {
    *os << (call == Call::Load ? "Load" : "Save");
}

class HeldByAnotherProgram : public testing::TestWithParam<std::tuple<LockCase, Call>> {};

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
// program's lock keeps off is refused at once, never after the lock goes, and
// leaves the file as it was; a load that the lock lets in goes ahead.
TEST_P(HeldByAnotherProgram, RefusesWhatTheLockForbidsWithoutWaiting) {
    const LockCase& c = std::get<0>(GetParam());
    const Call call = std::get<1>(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("x.txt"));
    const QByteArray path = QFile::encodeName(name);
    ASSERT_TRUE(writeBytes(path, "ball\r\n"));
    const auto save = [&] {
        saveRecordFile(name, u"doll\u2029");
    };
    {
        const ForeignLock lock(path, c.family);
        ASSERT_TRUE(lock.isHeld());
        // Within the deadline, so that a call that waits fails this test, not the whole run.
        const std::optional<std::string> answer = answerWithin(deadline, [&] {
            return (call == Call::Save ? errorOf(save)
                                       : errorOf([&] { (void)loadRecordFile(name); }))
                .toStdString();
        });
        ASSERT_TRUE(answer.has_value()) << "the call waited for the other program's lock";
        const QString expected = call == Call::Save ? QStringLiteral("Cannot create file ") + name
                                 : c.loads          ? noError
                                                    : QStringLiteral("Cannot open file ") + name;
        EXPECT_EQ(*answer, expected.toStdString());
        EXPECT_EQ(readBytes(path), QByteArray("ball\r\n"));
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
    }
    // Once the other program lets go, both work.
    EXPECT_EQ(errorOf(save), noError);
    EXPECT_EQ(loadRecordFile(name), QStringLiteral(u"doll\u2029"));
}

INSTANTIATE_TEST_SUITE_P(
    Families, HeldByAnotherProgram,
    testing::Combine(testing::Values(LockCase{"FlockShared", ForeignLock::FlockShared, true},
                                     LockCase{"FlockExclusive", ForeignLock::FlockExclusive, false},
                                     LockCase{"FcntlRead", ForeignLock::FcntlRead, true},
                                     LockCase{"FcntlWrite", ForeignLock::FcntlWrite, false},
                                     LockCase{"Lockf", ForeignLock::Lockf, false},
                                     LockCase{"OfdRead", ForeignLock::OfdRead, true},
                                     LockCase{"OfdWrite", ForeignLock::OfdWrite, false}),
                     testing::Values(Call::Load, Call::Save)),
    [](const testing::TestParamInfo<std::tuple<LockCase, Call>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Call::Load ? "_Load" : "_Save");
    });

} // namespace
