// The standard streams over POSIX.
#include "platform/console_io.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace tarvokit {

// Tests descriptors for being a terminal and writes to them without letting a closed pipe's signal
// end the process. A write blocks SIGPIPE on its thread, loops until done or failed, removes a
// signal it raised itself and then restores the old mask.
bool os_is_terminal(int fd) noexcept { return ::isatty(fd) == 1; }

namespace {

bool sigpipe_pending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

bool os_write_quietly(int fd, void const* data, size_t n) noexcept {
    sigset_t pipe_only, old_mask;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    // A SIGPIPE that was already pending belongs to someone else.
    bool was_pending = sigpipe_pending();
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);

    char const* p = static_cast<char const*>(data);
    size_t done = 0;
    int failure = 0;
    while (done < n) {
        ssize_t r = ::write(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        // No progress counts as a failure, since retrying could loop forever.
        if (r == 0) {
            failure = EIO;
            break;
        }
        done += static_cast<size_t>(r);
    }

    if (failure == EPIPE && !was_pending) {
        // A zero timeout only collects a signal that is already pending and never waits.
        timespec none = {0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    // This must come after the signal is consumed, or unblocking would deliver it.
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return failure == 0;
}

}  // namespace tarvokit
