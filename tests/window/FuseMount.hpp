#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A folder mounted through bindfs (FUSE) over a folder of the test's own, so
// that what the window does there goes through a file system daemon that the
// test can stall (SIGSTOP) and resume, or whose syncs it can hold: with
// Syncs::Held the daemon runs under strace, which holds each fsync and
// fdatasync it makes until released (or each from the one after the first
// syncsLetThrough). The test itself looks only at the folder
// beneath, never at the mount. Whatever happens, the daemon is resumed and
// its syncs released after the deadline and when the mount goes, and the
// mount goes with the object.
class FuseMount {
public:
    enum class Syncs { Pass, Held };

    FuseMount(Syncs syncs, std::chrono::seconds deadline, int syncsLetThrough = 0);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Empty once mounted; else why it is not, for the test to skip or fail on.
    [[nodiscard]] const QString& failure() const { return failure_; }
    // Whether the failure is that this machine cannot mount FUSE at all.
    [[nodiscard]] bool unavailable() const { return unavailable_; }

    // A name in the mounted folder, and the same file in the folder beneath.
    [[nodiscard]] QString mounted(const QString& name) const;
    [[nodiscard]] QString beneath(const QString& name) const;
    // Every entry of the folder beneath, hidden ones included, sorted.
    [[nodiscard]] QStringList entriesBeneath() const;

    void stall();
    void resume();
    // Whether the daemon is held in a sync now, past those let through.
    [[nodiscard]] bool syncHeld() const;
    void releaseSyncs();

private:
    void mount(Syncs syncs, int syncsLetThrough);
    void unmount();

    QTemporaryDir base_;
    QString beneath_;
    QString mountPoint_;
    QString straceLog_;
    int syncsLetThrough_ = 0;
    QProcess daemon_; // bindfs, or strace running it
    // Also read by the watchdog's thread.
    std::atomic<qint64> daemonPid_ = 0;
    std::atomic<qint64> stracePid_ = 0;
    QString failure_;
    bool unavailable_ = false;
    bool mounted_ = false;

    // Resumes and releases the daemon once the deadline passes, so that a
    // window that waits on the mount itself fails the test instead of hanging it.
    std::mutex mutex_;
    std::condition_variable over_;
    bool gone_ = false;
    std::thread watchdog_;
};
