#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// A flock of the given kind (LOCK_SH or LOCK_EX, or none for 0) on a file, as
// another program would hold it, released when this goes.
class HeldLock {
public:
    HeldLock(const QString& name, int kind)
        : fd_(kind == 0 ? -1 : ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC))
        , held_(kind == 0 || (fd_ >= 0 && ::flock(fd_, kind | LOCK_NB) == 0)) {}
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    [[nodiscard]] bool isHeld() const { return held_; }

private:
    int fd_;
    bool held_;
};
