#include "window/DiskWait.hpp"

#include "registry/files/StopSwitch.hpp"
#include "window/StepGuard.hpp"
#include "window/StepProgress.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// How often the window's thread looks whether the progress is due, should
// nothing else wake it.
constexpr int progressLookedAtEveryMs = 50;

// Threads of work still running, each counted from before it starts until
// its last use of anything but its own stack. Trivially destructible: it
// outlives every other static object.
constinit std::atomic<int> workRunning{0};

// What the window's thread and the work's thread share; whichever lets it
// go last deletes it. The work's thread writes failure, then done; the
// window's thread reads failure once done is set. While the window's thread
// waits, wake is its event dispatcher, which the work wakes when it ends; the
// window's thread takes it away before it stops waiting, so that a job left
// behind never touches it.
struct DiskJob {
    DiskWork work;
    registry::StopSwitch stop;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::mutex wakeLock;
    QAbstractEventDispatcher* wake = nullptr;
};

// Takes the job's dispatcher away when the wait ends, however it ends.
class WakeWhileWaiting {
public:
    explicit WakeWhileWaiting(DiskJob& job)
        : job_(job) {
        const std::lock_guard lock(job_.wakeLock);
        job_.wake = QAbstractEventDispatcher::instance();
    }
    ~WakeWhileWaiting() {
        const std::lock_guard lock(job_.wakeLock);
        job_.wake = nullptr;
    }
    WakeWhileWaiting(const WakeWhileWaiting&) = delete;
    WakeWhileWaiting& operator=(const WakeWhileWaiting&) = delete;

private:
    DiskJob& job_;
};

void start(const std::shared_ptr<DiskJob>& job) {
    // A detached thread, not a pool's: a pool joins its threads when the
    // program ends, and a thread blocked on a stalled file system would keep
    // the program from ending.
    workRunning.fetch_add(1);
    try {
        std::thread(
            [](std::shared_ptr<DiskJob> job) {
                // Named for ps and top, and for whoever waits for it to end.
                ::pthread_setname_np(::pthread_self(), diskWorkThreadName);
                try {
                    job->work(job->stop);
                } catch (...) {
                    job->failure = std::current_exception();
                }
                // What the work held (the register's text) goes on this thread.
                job->work = nullptr;
                job->done.store(true, std::memory_order_release);
                {
                    const std::lock_guard lock(job->wakeLock);
                    if (job->wake != nullptr) {
                        job->wake->wakeUp();
                    }
                }
                job.reset();
                workRunning.fetch_sub(1);
            },
            job)
            .detach();
    } catch (const std::system_error&) {
        workRunning.fetch_sub(1);
        // No thread could be had, for want of memory for its stack or of
        // threads: told as memory running out is told everywhere.
        throw std::bad_alloc();
    }
}

enum class WhenStopped : std::uint8_t { LeaveBehind, WaitForTidyUp };

QString finishingSave() {
    return QStringLiteral("Finishing the save...");
}

void waitFor(StepProgress& progress, const std::function<bool()>& stopRequested,
             const std::function<bool()>& endRequested, DiskWork work, WhenStopped whenStopped) {
    auto job = std::make_shared<DiskJob>();
    job->work = std::move(work);
    const WakeWhileWaiting wakeWhileWaiting(*job);
    start(job);
    // Wakes the wait for events, should none come before the progress is due.
    QTimer wake;
    wake.start(progressLookedAtEveryMs);
    bool stopAsked = false;
    bool endAsked = false;
    while (!job->done.load(std::memory_order_acquire)) {
        // Shown again after a close of the dialog, while a save stops.
        if (!progress.isShown() && progress.due()) {
            progress.setBusy();
            progress.show();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!stopAsked && !endAsked && endRequested && endRequested()) {
            endAsked = true;
            progress.setLabel(finishingSave());
        }
        if (stopAsked || !(progress.canceled() || stopRequested())) {
            continue;
        }
        stopAsked = true;
        const bool stops = job->stop.requestStop();
        if (whenStopped == WhenStopped::LeaveBehind) {
            // The job stays with its thread, which drops it when it ends.
            throw StepStopped{};
        }
        progress.withoutCancel();
        progress.setLabel(stops ? QStringLiteral("Stopping the save...") : finishingSave());
    }
    if (job->failure) {
        try {
            std::rethrow_exception(job->failure);
        } catch (const registry::Stopped&) {
            throw StepStopped{};
        }
    }
}

} // namespace

void waitForLoad(StepProgress& progress, const std::function<bool()>& stopRequested,
                 DiskWork work) {
    waitFor(progress, stopRequested, {}, std::move(work), WhenStopped::LeaveBehind);
}

void waitForSave(StepProgress& progress, const std::function<bool()>& stopRequested,
                 const std::function<bool()>& endRequested, DiskWork work) {
    waitFor(progress, stopRequested, endRequested, std::move(work), WhenStopped::WaitForTidyUp);
}

bool diskWorkLeftBehind() {
    return workRunning.load() > 0;
}
