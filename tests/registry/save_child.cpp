// One save for tst_save_kill, in a process of its own that the test may kill:
//   record_save_child SOURCE TARGET
// loads SOURCE with the program's own load, stops itself (SIGSTOP) so that a
// tracer can attach after all the start-up work, then saves the loaded text to
// TARGET. Exit status: 0 saved, 1 the save threw, 2 the set-up failed.
#include "registry/RecordFile.hpp"

#include <QString>
#include <csignal>
#include <exception>
#include <sys/prctl.h>
#include <unistd.h>

using namespace registry;

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    QString text;
    try {
        text = loadRecordFile(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception&) {
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[2]);
    // Under Yama's ptrace_scope 1, lets the test's own children (strace) attach.
    // Without Yama this fails, and nothing needs allowing.
    ::prctl(PR_SET_PTRACER, ::getppid());
    // The stop comes at the end of this kill(); the next system call is the save's first.
    ::kill(::getpid(), SIGSTOP);
    // No output and _exit(): after the save's last system call comes exit_group
    // and nothing else (no exit handlers, so no LeakSanitizer check either, which
    // cannot run under a tracer anyway).
    try {
        saveRecordFile(target, text);
    } catch (const std::exception&) {
        ::_exit(1);
    }
    ::_exit(0);
}
