#include "window/DiskWait.hpp"

#include "registry/files/StopSwitch.hpp"
#include "window/StepGuard.hpp"
#include "window/StepProgress.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// How often the window's thread looks whether the progress is due, should
// nothing else wake it.
constexpr int progressLookedAtEveryMs = 50;

// How long the window's thread waits for work before it turns to its events:
// less than a frame, so that nothing is seen to wait.
constexpr std::chrono::milliseconds quickWork{10};

// The name of each thread the work runs on, as ps -L and top show it.
constexpr char threadName[] = "record-file";

// Jobs under way, each counted from when it is handed over until its
// thread's last use of it. Trivially destructible: it outlives every other
// static object.
constinit std::atomic<int> workRunning{0};

// What the window's thread and the work's thread share; whichever lets it
// go last deletes it. The work's thread writes failure, then releases ended;
// the window's thread reads failure once it has acquired ended. While the window's thread
// waits, wake is its event dispatcher, which the work wakes when it ends; the
// window's thread takes it away before it stops waiting, so that a job left
// behind never touches it.
struct DiskJob {
    DiskWork work;
    registry::StopSwitch stop;
    std::exception_ptr failure;
    std::binary_semaphore ended{0};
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

void runJob(DiskJob& job) {
    try {
        job.work(job.stop);
    } catch (...) {
        job.failure = std::current_exception();
    }
    // What the work held (the register's text) goes on this thread.
    job.work = nullptr;
    job.ended.release();
    const std::lock_guard lock(job.wakeLock);
    if (job.wake != nullptr) {
        job.wake->wakeUp();
    }
}

// The threads the jobs run on. Between jobs one thread waits for the next,
// so that a step does not pay for a thread's start and end (its stack mapped
// and faulted in, its exit: a third of a 1,000-line save). A job that comes while
// that thread is still held by a job left behind (a load stopped on a
// stalled file system) gets a thread of its own; whichever of the two ends
// its job second, with the other already waiting, ends too. Detached threads,
// not a pool's: a pool joins its threads when the program ends, and a thread
// blocked on a stalled file system would keep the program from ending.
class DiskWorkers {
public:
    void run(std::shared_ptr<DiskJob> job) {
        workRunning.fetch_add(1);
        {
            const std::lock_guard lock(lock_);
            if (waiting_) {
                waiting_ = false;
                next_ = std::move(job);
                jobCame_.notify_one();
                return;
            }
        }
        try {
            std::thread([this](std::shared_ptr<DiskJob> first) { serve(std::move(first)); },
                        std::move(job))
                .detach();
        } catch (const std::system_error&) {
            workRunning.fetch_sub(1);
            // No thread could be had, for want of memory for its stack or of
            // threads: told as memory running out is told everywhere.
            throw std::bad_alloc();
        }
    }

private:
    void serve(std::shared_ptr<DiskJob> job) {
        ::pthread_setname_np(::pthread_self(), threadName);
        for (;;) {
            runJob(*job);
            job.reset();
            workRunning.fetch_sub(1);
            std::unique_lock lock(lock_);
            if (waiting_) {
                return;
            }
            waiting_ = true;
            jobCame_.wait(lock, [this] { return next_ != nullptr; });
            job = std::move(next_);
        }
    }

    std::mutex lock_;
    std::condition_variable jobCame_;
    bool waiting_ = false; // whether a thread waits for next_
    std::shared_ptr<DiskJob> next_;
};

// Never destroyed: a thread still waits in it, or works, when the program ends.
DiskWorkers& diskWorkers() {
    static auto* const workers = new DiskWorkers;
    return *workers;
}

enum class WhenStopped : std::uint8_t { LeaveBehind, WaitForTidyUp };

QString finishingSave() {
    return QStringLiteral("Finishing the save...");
}

// Throws what the ended work threw, a stop told as the step's.
void finish(const DiskJob& job) {
    if (job.failure) {
        try {
            std::rethrow_exception(job.failure);
        } catch (const registry::Stopped&) {
            throw StepStopped{};
        }
    }
}

void waitFor(StepProgress& progress, const std::function<bool()>& stopRequested,
             const std::function<bool()>& endRequested, DiskWork work, WhenStopped whenStopped) {
    auto job = std::make_shared<DiskJob>();
    job->work = std::move(work);
    const WakeWhileWaiting wakeWhileWaiting(*job);
    diskWorkers().run(job);
    // Most work ends sooner than a frame is drawn: waited for here, it costs
    // no round of the event loop, whose timers and paint took a third of a
    // 1,000-line save.
    if (job->ended.try_acquire_for(quickWork)) {
        finish(*job);
        return;
    }
    // Wakes the wait for events, should none come before the progress is due.
    QTimer wake;
    wake.start(progressLookedAtEveryMs);
    bool stopAsked = false;
    bool endAsked = false;
    while (!job->ended.try_acquire()) {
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
    finish(*job);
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
