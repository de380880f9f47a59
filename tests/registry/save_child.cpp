// One save or load for the tests that trace or kill it, in a process of its own:
//   record_save_child SOURCE TARGET [REPORT]   loads SOURCE, then saves it to TARGET
//   record_save_child --load FILE REPORT       loads FILE
// The process stops itself (SIGSTOP) once everything but the save or load is
// done, so that a tracer can attach after all the start-up work; once
// continued it makes the save's or load's calls and exits. REPORT, opened
// before the stop, receives the error's message, or for a load the loaded
// register as a save would write it. Exit status: 0 done, 1 the call threw,
// 2 the set-up failed.
#include "UnstoppedRecordFiles.hpp"
#include "registry/Errors.hpp"
#include "registry/files/RecordFile.hpp"

#include <QString>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <unistd.h>

using namespace registry;

namespace {

int report = -1;

// After the work only write() and exit_group follow: no output buffers, no exit
// handlers (so no LeakSanitizer check either, which cannot run under a tracer anyway).
[[noreturn]] void finish(int status, const QByteArray& text) {
    if (report >= 0) {
        for (qsizetype written = 0; written < text.size();) {
            const ssize_t count =
                ::write(report, text.constData() + written, std::size_t(text.size() - written));
            if (count <= 0) {
                ::_exit(2);
            }
            written += count;
        }
    }
    ::_exit(status);
}

void stopForTracer() {
    // Under Yama's ptrace_scope 1, lets the test's own children (strace) attach.
    // Without Yama this fails, and nothing needs allowing.
    ::prctl(PR_SET_PTRACER, ::getppid());
    // The stop comes at the end of this kill(); the next system call is the work's first.
    ::kill(::getpid(), SIGSTOP);
}

} // namespace

int main(int argc, char** argv) {
    const bool loading = argc == 4 && std::string_view(argv[1]) == "--load";
    if (!loading && argc != 3 && argc != 4) {
        return 2;
    }
    if (argc == 4) {
        report = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (report < 0) {
            return 2;
        }
    }
    if (loading) {
        const QString file = QString::fromLocal8Bit(argv[2]);
        stopForTracer();
        try {
            const QString text = loadRecordFile(file);
            finish(0, recordBytesAndShapeFromText(text).bytes);
        } catch (const Error& error) {
            finish(1, error.message().toUtf8());
        } catch (const std::exception&) {
            finish(1, QByteArray());
        }
    }
    QString text;
    try {
        text = loadRecordFile(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception&) {
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[2]);
    stopForTracer();
    try {
        saveRecordFile(target, text);
    } catch (const Error& error) {
        finish(1, error.message().toUtf8());
    } catch (const std::exception&) {
        finish(1, QByteArray());
    }
    finish(0, QByteArray());
}
