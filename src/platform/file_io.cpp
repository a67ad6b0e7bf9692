// Positioned file I/O, share probes and byte-range locks over POSIX.
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/stop_request.h"

namespace tarvokit {

// Wraps POSIX file calls for opening, positioned and sequential transfer, resizing, locking and
// identity checks. Calls that report failure return a negated errno value, so callers test the
// sign instead of reading errno. Transfers loop over short results and interrupted calls. Two
// separate kinds of lock are used: flock on the whole file for share probes, and
// open-file-description locks on byte ranges, where a blocking wait also watches for a stop
// request.
int os_open(char const* path, int oflags) {
    int fd;
    do {
        fd = ::open(path, oflags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

int os_open_scratch(char const* directory) {
    int fd;
    do {
        // O_TMPFILE creates a file that never has a name, so nothing is left behind if the process
        // dies.
        fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    // These errors can mean that O_TMPFILE is not supported here, so a named file is tried.
    // Others, such as EACCES or ENOSPC, are final.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -errno;
    std::string pattern = std::string(directory) + "/.tarvokit-XXXXXX";
    // mkostemp writes the chosen name into pattern, which the unlink then uses. The file lives on
    // until its last descriptor is closed.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -errno;
    ::unlink(pattern.c_str());
    return fd;
}

char const* os_scratch_directory() noexcept {
    char const* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return env != nullptr && *env != 0 ? env : "/tmp";
}

void os_close(int fd) noexcept {
    // A negative value is ignored, so the result of a failed open may be passed in.
    if (fd >= 0) ::close(fd);
}

int64_t os_pread(int fd, void* buffer, size_t n, int64_t offset) {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, offset + static_cast<int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            // An error drops the count of bytes already read; the caller sees only the error.
            return -errno;
        }
        // End of file is no error: asking for 100 bytes where 40 remain returns 40.
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

int64_t os_pwrite(int fd, void const* data, size_t n, int64_t offset) {
    char const* p = static_cast<char const*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, p + done, n - done, offset + static_cast<int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        // Stops a loop that would otherwise spin without progress. A result that is not negative
        // therefore always equals n.
        if (r == 0) return -EIO;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

int64_t os_read(int fd, void* buffer, size_t n) {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

int64_t os_write(int fd, void const* data, size_t n) {
    char const* p = static_cast<char const*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::write(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (r == 0) return -EIO;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

// Offset 0 with length 0 covers the whole file. The result is ignored because this is only a hint.
void os_advise_random(int fd) noexcept { ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM); }

int64_t os_seek(int fd, int64_t offset, int whence) {
    off_t r = ::lseek(fd, offset, whence);
    return r < 0 ? -errno : r;
}

int os_truncate(int fd, int64_t size) {
    int r;
    do {
        r = ::ftruncate(fd, size);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : 0;
}

// The bytes past the file's end are written, not allocated, where the file
// system cannot allocate: the write fails as a store into the mapping would
// have faulted.
int os_reserve(int fd, int64_t from, int64_t to) {
    if (to <= from) return 0;
    int r;
    do {
        // Mode 0 also extends the file's length when the range passes its end, and leaves existing
        // bytes as they are.
        r = ::fallocate(fd, 0, from, to - from);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return -errno;
    static char const zeros[64 * 1024] = {};
    // Unlike fallocate, this overwrites the range with zeros, so from must not lie before contents
    // that are to be kept. 150,000 bytes go out as 65,536, 65,536 and 18,928.
    for (int64_t at = from; at < to;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(sizeof zeros, to - at));
        int64_t w = os_pwrite(fd, zeros, n, at);
        if (w < 0) return static_cast<int>(w);
        at += w;
    }
    return 0;
}

int os_share_probe(int fd, bool shared) {
    int r;
    do {
        // LOCK_NB makes a conflict return at once, as -EWOULDBLOCK. On success the lock stays held
        // by the open file, so the probe is also a claim.
        r = ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : 0;
}

namespace {

// These locks belong to the open file description, not the process: two separate opens conflict
// even within one process, and closing one does not drop the other's locks.
int ofd_lock(int fd, int command, short type, int64_t offset, int64_t length) {
    struct flock region = {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = offset;
    region.l_len = length;
    region.l_pid = 0;  // must be 0 for open-file-description locks
    int r;
    do {
        r = ::fcntl(fd, command, &region);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : 0;
}

}  // namespace

// A wait that a stop request interrupts fails with -EINTR; a lock granted
// after the request is given back, so that the caller sees one outcome.
int os_lock_range(int fd, int64_t offset, int64_t length, bool write) {
    StopAwareWait waiting;
    struct flock region = {};
    region.l_type = write ? F_WRLCK : F_RDLCK;
    region.l_whence = SEEK_SET;
    region.l_start = offset;
    region.l_len = length;
    for (;;) {
        // Tested before every wait, so an interruption by some other signal simply starts the wait
        // again.
        if (os_stop_signal() != 0) return -EINTR;
        if (::fcntl(fd, F_OFD_SETLKW, &region) == 0) break;
        if (errno != EINTR) return -errno;
    }
    if (os_stop_signal() != 0) {
        os_unlock_range(fd, offset, length);
        return -EINTR;
    }
    return 0;
}

int os_unlock_range(int fd, int64_t offset, int64_t length) {
    return ofd_lock(fd, F_OFD_SETLK, F_UNLCK, offset, length);
}

int os_range_locked(int fd, int64_t offset, int64_t length) {
    struct flock region = {};
    // A write lock conflicts with read and write locks alike, so asking about one detects either.
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = offset;
    region.l_len = length;
    region.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &region) < 0) return -errno;
    // The kernel sets F_UNLCK when nothing conflicts. Locks held through fd's own open file do not
    // count, and the answer may be outdated as soon as it is returned.
    return region.l_type == F_UNLCK ? 0 : 1;
}

int os_file_info(int fd, os_file_stat* out) {
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return -errno;
    out->size = static_cast<int64_t>(sx.stx_size);
    out->mtime = sx.stx_mtime.tv_sec;
    // Not every file system records a creation time; 0 stands for none.
    out->btime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
    // Major number in the high half, minor in the low: 8 and 1 give 0x800000001.
    out->device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out->inode = sx.stx_ino;
    return 0;
}

void os_unlink_if_same(int fd, char const* path) noexcept {
    struct stat open_st, named_st;
    // lstat does not follow a symbolic link, so a link at path is compared as itself and left in
    // place.
    if (::fstat(fd, &open_st) != 0 || ::lstat(path, &named_st) != 0) return;
    // An inode number is unique only within its device, so both must match before the name is
    // removed.
    if (open_st.st_dev != named_st.st_dev || open_st.st_ino != named_st.st_ino) return;
    ::unlink(path);
}

}  // namespace tarvokit
