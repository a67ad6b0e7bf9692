// Moving files: rename, else copy, flush and remove.
#include "platform/file_move.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvokit {

namespace {

int with_errno(int r) { return r < 0 ? -errno : r; }

// Copies every byte of `in` to `out` and flushes `out`; 0 or -errno.
int copy_and_sync(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return -errno;
            }
            done += put;
        }
    }
    return with_errno(::fsync(out));
}

// The copy goes to a fresh name in the target's directory first, so that a
// failure never leaves a half-written target.
int copy_across(char const* from, char const* to) {
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -errno;
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        int err = -errno;
        ::close(in);
        return err;
    }
    std::string scratch = std::string(to) + ".XXXXXX";
    int out = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (out < 0) {
        int err = -errno;
        ::close(in);
        return err;
    }
    int r = copy_and_sync(in, out);
    if (r == 0) r = with_errno(::fchmod(out, info.st_mode & 07777));
    ::close(in);
    if (::close(out) != 0 && r == 0) r = -errno;
    if (r == 0) r = with_errno(::rename(scratch.c_str(), to));
    if (r != 0) {
        ::unlink(scratch.c_str());
        return r;
    }
    ::unlink(from);
    return 0;
}

}  // namespace

int os_move_file(char const* from, char const* to) {
    if (::rename(from, to) == 0) return 0;
    if (errno != EXDEV) return -errno;
    return copy_across(from, to);
}

}  // namespace tarvokit
