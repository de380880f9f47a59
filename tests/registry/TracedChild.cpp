/*
 * Starts programs as child processes and runs the save child under strace in a fixed order: the
 * child stops itself, strace attaches and says so on a pipe, the child is continued, and both are
 * reaped. Each pid goes from spawn() into a Child, whose destructor kills and reaps it, so a
 * failed assertion that returns early from runTraced() leaves no process behind. The program that
 * is run is a copy made once per test process.
 */
#include "TracedChild.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

Child::~Child() {
    // After wait() the pid is -1, and kill(-1) would signal every process the user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int Child::wait() {
    int status = 0;
    // A signal handler can interrupt the wait before the child has ended, so only EINTR is
    // retried.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

pid_t spawn(const std::vector<std::string>& args, const SpawnOptions& options) {
    // Built before the fork, since allocating memory is not async-signal-safe. The pointers borrow
    // from args.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // Taken before the fork: if the parent ends before the child's prctl(), no death signal comes,
    // and the changed getppid() tells.
    const pid_t parent = ::getpid();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    // Only async-signal-safe calls from here on.
    if (options.asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
        ::_exit(cannotBecomeUser);
    }
    // Dies with the test rather than staying stopped; set after setuid(), which clears it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        ::_exit(cannotStart);
    }
    // dup2() leaves close-on-exec off on the copy, so a descriptor opened with O_CLOEXEC still
    // reaches the program as its stderr.
    if (options.stderrFd >= 0 && ::dup2(options.stderrFd, STDERR_FILENO) < 0) {
        ::_exit(cannotStart);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(cannotStart);
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) {
        return "exited with " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

const std::string& saveChildProgram() {
    // Made on the first call and kept until the process exits, when QTemporaryDir removes the
    // folder with the copy.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>();
        const QString copy = made->filePath(QStringLiteral("record_save_child"));
        const bool copied =
            made->isValid() && QFile::copy(QStringLiteral(SAVE_CHILD), copy) &&
            QFile::setPermissions(made->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                    QFileDevice::ExeOther) &&
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (!copied) {
            made.reset();
        }
        return made;
    }();
    // If the copy could not be made, the program in the build folder is used in its place.
    static const std::string program =
        folder
            ? QFile::encodeName(folder->filePath(QStringLiteral("record_save_child"))).toStdString()
            : std::string(SAVE_CHILD);
    return program;
}

void runTraced(const std::vector<std::string>& childArgs,
               const std::vector<std::string>& straceArgs, const std::string& logName,
               bool asNobody, int& status) {
    std::vector<std::string> args{saveChildProgram()};
    args.insert(args.end(), childArgs.begin(), childArgs.end());
    Child child(spawn(args, SpawnOptions{asNobody, -1}));
    ASSERT_GT(child.pid(), 0);
    int stopped = 0;
    // WUNTRACED makes waitpid() return for a stop too; without it this would block, as the stopped
    // child waits for SIGCONT.
    ASSERT_EQ(::waitpid(child.pid(), &stopped, WUNTRACED), child.pid());
    ASSERT_TRUE(WIFSTOPPED(stopped))
        << "the save child did not stop but " << describeStatus(stopped)
        << (WIFEXITED(stopped) && WEXITSTATUS(stopped) == cannotBecomeUser
                ? " (cannot become the user nobody)"
                : "");

    int errors[2];
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    std::vector<std::string> strace = {"strace", "-f", "-o", logName};
    strace.insert(strace.end(), straceArgs.begin(), straceArgs.end());
    strace.insert(strace.end(), {"-p", std::to_string(child.pid())});
    // strace runs as the same user as the save, which lets it trace without
    // CAP_SYS_PTRACE (often missing for root in containers).
    Child tracer(spawn(strace, SpawnOptions{asNobody, errors[1]}));
    ::close(errors[1]);
    ASSERT_GT(tracer.pid(), 0);

    // strace tells on stderr when it has attached; only then may the child go on.
    const std::string attached = "Process " + std::to_string(child.pid()) + " attached";
    std::string messages;
    char buffer[512];
    // One read may bring only part of the message, so the pieces are joined before each search.
    // End of file, when strace has exited, ends the loop.
    while (messages.find(attached) == std::string::npos) {
        const ssize_t count = ::read(errors[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        messages.append(buffer, std::size_t(count));
    }
    ::close(errors[0]);
    ASSERT_NE(messages.find(attached), std::string::npos)
        << (messages.empty() ? "strace did not start (scripts/install-deps.sh installs it)"
                             : "strace did not attach: " + messages);
    ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
    // strace ends once the child it traces has ended, so its log is complete when this returns.
    const int tracerStatus = tracer.wait();
    status = child.wait();
    ASSERT_TRUE(WIFEXITED(tracerStatus) || WIFSIGNALED(tracerStatus));
}
