#pragma once

// Running record_save_child (save_child.cpp) as a process of its own, alone
// or under strace, for the tests that kill, trace or fail its system calls.

#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr uid_t nobody = 65534;

// Exit statuses of record_save_child, and of a child that could not start it.
inline constexpr int childDone = 0;
inline constexpr int childThrew = 1;
inline constexpr int cannotBecomeUser = 125;
inline constexpr int cannotStart = 127;

// A process that is killed and reaped should the test end before it does.
class Child {
public:
    explicit Child(pid_t pid)
        : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    [[nodiscard]] pid_t pid() const { return pid_; }

    // Waits for the process to end and returns its waitpid() status.
    int wait();

private:
    pid_t pid_;
};

struct SpawnOptions {
    bool asNobody = false; // the user nobody, for whom permissions count even when the test is root
    int stderrFd = -1;     // where the program's stderr goes, if not the test's
};

// Starts args[0] (looked up in PATH) as a child process of this one.
pid_t spawn(const std::vector<std::string>& args, const SpawnOptions& options);

std::string describeStatus(int status);

// record_save_child, copied to a folder every user may enter: the build
// folder may be one that other users (nobody) cannot reach.
const std::string& saveChildProgram();

// Starts record_save_child with childArgs, waits until it has stopped itself,
// attaches strace with straceArgs (its log in logName, which must exist and,
// as root with asNobody, belong to nobody), continues the child and waits for
// both. Sets the child's waitpid() status. Fails the calling test on any
// set-up problem (use ASSERT_NO_FATAL_FAILURE).
void runTraced(const std::vector<std::string>& childArgs,
               const std::vector<std::string>& straceArgs, const std::string& logName,
               bool asNobody, int& status);
