/*
 * Mounts one temporary folder onto another with bindfs, so that a test can freeze the file system
 * or hold back its syncs while it looks at the files beneath. The constructor probes /dev/fuse,
 * starts the daemon through mount() and then starts a watchdog thread; a step that fails leaves
 * its reason in failure_. stall() and resume() signal the bindfs process, while held syncs come
 * from running it under strace. The destructor ends the watchdog first, then resumes, releases and
 * unmounts.
 */
#include "FuseMount.hpp"

#include "window/DiskWait.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// How long the daemon is waited for, at most, to mount or to end.
constexpr int daemonWaitMs = 30'000;

// Sleeps through QTest::qWait() so that events are still handled meanwhile. The condition is
// tested before the limit, so one that comes true during the last sleep still counts.
bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

bool isMountPoint(const QString& path) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The spaces on both sides make it match a whole field, so a mount at mounted2 is not taken
    // for mounted.
    const QByteArray field = ' ' + QFile::encodeName(path) + ' ';
    return table.readAll().contains(field);
}

// The one child of pid, as /proc lists it; 0 for none.
qint64 childOf(qint64 pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return children.readAll().trimmed().split(' ').first().toLongLong();
}

} // namespace

FuseMount::FuseMount(Syncs syncs, std::chrono::seconds deadline, int syncsLetThrough)
    : syncsLetThrough_(syncsLetThrough) {
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        failure_ = QStringLiteral("/dev/fuse cannot be opened here (%1): no FUSE mount to stall")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        unavailable_ = true;
        return;
    }
    ::close(fuse);
    if (!base_.isValid()) {
        failure_ = QStringLiteral("no temporary folder");
        return;
    }
    beneath_ = base_.filePath(QStringLiteral("beneath"));
    mountPoint_ = base_.filePath(QStringLiteral("mounted"));
    straceLog_ = base_.filePath(QStringLiteral("strace.log"));
    QDir().mkpath(beneath_);
    QDir().mkpath(mountPoint_);
    mount(syncs, syncsLetThrough);
    watchdog_ = std::thread([this, deadline] {
        std::unique_lock lock(mutex_);
        // Gives false only when the deadline has passed with gone_ still unset; otherwise the
        // destructor is ending the thread and there is nothing to do.
        if (!over_.wait_for(lock, deadline, [this] { return gone_; })) {
            std::fprintf(stderr, "FuseMount: the deadline passed, the mount is resumed\n");
            if (daemonPid_ > 0) {
                ::kill(pid_t(daemonPid_), SIGCONT);
            }
            if (stracePid_ > 0) {
                ::kill(pid_t(stracePid_), SIGTERM);
            }
        }
    });
}

void FuseMount::mount(Syncs syncs, int syncsLetThrough) {
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        failure_ = QStringLiteral("bindfs is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    // -f keeps bindfs in the foreground, so it stays a process that can be waited for and
    // signalled by its pid.
    QStringList command{bindfs, QStringLiteral("-f"), beneath_, mountPoint_};
    // The delay applies at the entry of each sync from number syncsLetThrough + 1 on: with 2,
    // when=3+ lets two pass and holds the third for an hour.
    if (syncs == Syncs::Held) {
        // -I1: strace's SIGTERM detaches it at once, even from a held sync.
        command = QStringList{QStringLiteral("strace"),
                              QStringLiteral("-I1"),
                              QStringLiteral("-f"),
                              QStringLiteral("-qq"),
                              QStringLiteral("-o"),
                              straceLog_,
                              QStringLiteral("-e"),
                              QStringLiteral("trace=fsync,fdatasync"),
                              QStringLiteral("-e"),
                              QStringLiteral("inject=fsync,fdatasync:delay_enter=3600s:when=%1+")
                                  .arg(syncsLetThrough + 1)} +
                  command;
    }
    daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon_.start(command.takeFirst(), command);
    if (!daemon_.waitForStarted(daemonWaitMs)) {
        failure_ = QStringLiteral("%1 did not start").arg(daemon_.program());
        return;
    }
    if (!waitUntil(
            [this] { return isMountPoint(mountPoint_) || daemon_.state() != QProcess::Running; },
            daemonWaitMs) ||
        !isMountPoint(mountPoint_)) {
        failure_ = QStringLiteral("bindfs did not mount %1").arg(mountPoint_);
        return;
    }
    mounted_ = true;
    // Under strace the started process is strace and bindfs is its child; stall() must stop
    // bindfs, so the two pids are kept apart.
    if (syncs == Syncs::Held) {
        stracePid_ = daemon_.processId();
        daemonPid_ = childOf(stracePid_);
    } else {
        daemonPid_ = daemon_.processId();
    }
}

FuseMount::~FuseMount() {
    if (watchdog_.joinable()) {
        {
            // Set under the mutex so that the watchdog cannot miss it between its test and its
            // wait; the block frees the mutex before the notify.
            const std::lock_guard lock(mutex_);
            gone_ = true;
        }
        over_.notify_one();
        watchdog_.join();
    }
    // A stopped daemon answers nothing, so it must run again before the blocked threads can end
    // and unmount() can wait for them.
    resume();
    releaseSyncs();
    unmount();
}

void FuseMount::unmount() {
    if (mounted_) {
        // A thread of this program that was blocked on the mount ends once
        // it is resumed; it is waited for, for a while, so that none is left
        // when the test program ends.
        if (!waitUntil([] { return !diskWorkLeftBehind(); }, daemonWaitMs)) {
            std::fprintf(stderr, "FuseMount: a thread is still running after the mount resumed\n");
        }
        // Lazily: never waits for what still uses the mount.
        QProcess::execute(QStringLiteral("fusermount"),
                          {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint_});
        mounted_ = false;
    }
    // Outside the mounted_ test, so a daemon that started but never mounted is ended too.
    if (daemon_.state() != QProcess::NotRunning) {
        if (!daemon_.waitForFinished(daemonWaitMs)) {
            daemon_.kill();
            daemon_.waitForFinished(daemonWaitMs);
        }
    }
}

QString FuseMount::mounted(const QString& name) const {
    return mountPoint_ + u'/' + name;
}

QString FuseMount::beneath(const QString& name) const {
    return beneath_ + u'/' + name;
}

QStringList FuseMount::entriesBeneath() const {
    return QDir(beneath_).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void FuseMount::stall() {
    // kill() with pid 0 would signal the whole process group of the test, so an unset pid must be
    // skipped.
    if (daemonPid_ > 0) {
        ::kill(pid_t(daemonPid_), SIGSTOP);
    }
}

void FuseMount::resume() {
    if (daemonPid_ > 0) {
        ::kill(pid_t(daemonPid_), SIGCONT);
    }
}

bool FuseMount::syncHeld() const {
    QFile log(straceLog_);
    if (!log.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A sync is held while its line has no result yet: "fsync(5" alone, or
    // "fsync(5 <unfinished ...>" until "<... fsync resumed>) = 0" follows.
    int syncs = 0;
    bool lastUnfinished = false;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.contains("sync resumed>")) {
            lastUnfinished = false;
        } else if (line.contains("fsync(") || line.contains("fdatasync(")) {
            ++syncs;
            lastUnfinished = !line.contains(" = ");
        }
    }
    // With syncsLetThrough_ at 1, "fsync(5) = 0" followed by "fsync(6" gives two syncs, the last
    // unfinished, so the answer is true. The count matters because a sync that is let through may
    // also be unfinished for a moment.
    return syncs > syncsLetThrough_ && lastUnfinished;
}

void FuseMount::releaseSyncs() {
    // exchange() gives the pid to the first call, so a second one sends nothing. The state test
    // avoids signalling a pid whose process has ended.
    if (const qint64 strace = stracePid_.exchange(0);
        strace > 0 && daemon_.state() == QProcess::Running) {
        ::kill(pid_t(strace), SIGTERM);
    }
}
