#pragma once

#include <QByteArray>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// A lock that another process holds on a file, of any of the families other
// programs use, released when this goes. A process of its own is needed: a
// process's fcntl() and lockf() locks do not keep out that process itself,
// and go when it closes any descriptor of the file.
class ForeignLock {
public:
    enum Family { FlockShared, FlockExclusive, FcntlRead, FcntlWrite, Lockf, OfdRead, OfdWrite };

    ForeignLock(const QByteArray& path, Family family) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        std::fflush(nullptr);
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char held = lock(path, family) ? 'y' : 'n';
            char ignored = 0;
            if (::write(ready[1], &held, 1) == 1) {
                // Holds the lock until the test closes its end.
                [[maybe_unused]] const ssize_t released = ::read(release[0], &ignored, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 'n';
        held_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    ~ForeignLock() {
        if (release_ >= 0) {
            ::close(release_);
        }
        if (child_ > 0) {
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
    }

    [[nodiscard]] bool isHeld() const { return held_; }

private:
    static bool lock(const QByteArray& path, Family family) {
        const bool writing = family == FcntlWrite || family == Lockf || family == OfdWrite;
        const int fd = ::open(path.constData(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct flock range {};
        range.l_type = writing ? F_WRLCK : F_RDLCK;
        range.l_whence = SEEK_SET;
        switch (family) {
        case FlockShared:
            return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        case FlockExclusive:
            return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        case FcntlRead:
        case FcntlWrite:
            return ::fcntl(fd, F_SETLK, &range) == 0;
        case Lockf:
            return ::lockf(fd, F_TLOCK, 0) == 0;
        case OfdRead:
        case OfdWrite:
            return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
        }
        return false;
    }

    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};
