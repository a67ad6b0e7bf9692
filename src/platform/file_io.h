// Positioned file I/O, share probes and byte-range locks over POSIX.
//
// The byte-file layer of the runtime stands on these calls. Each answers
// what the system answered: a result >= 0, or the negated errno. Transfers
// retry EINTR and continue short transfers, so a count below the request
// means end of file (reads) and never a partial write that went unreported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit {

// open(2) with O_CLOEXEC and mode 0666; the descriptor or -errno.
int os_open(char const* path, int oflags);
// close(2), ignoring EINTR (the descriptor is gone either way).
void os_close(int fd) noexcept;

// Reads up to n bytes at `offset` (pread loop); bytes read or -errno.
int64_t os_pread(int fd, void* buffer, size_t n, int64_t offset);
// Writes all n bytes at `offset` (pwrite loop); n or -errno.
int64_t os_pwrite(int fd, void const* data, size_t n, int64_t offset);
// The same at the descriptor's own position, which they advance.
int64_t os_read(int fd, void* buffer, size_t n);
int64_t os_write(int fd, void const* data, size_t n);

// A new file without a name in `directory`, open for reading and writing
// (O_TMPFILE; where the file system lacks it, a unique name unlinked at
// once): it vanishes when the descriptor is closed or the process dies.
// The descriptor or -errno.
int os_open_scratch(char const* directory);
// Where scratch files go: TMPDIR when set and not empty, else /tmp.
char const* os_scratch_directory() noexcept;

// Tells the kernel that reads will jump around (no read-ahead); a hint.
void os_advise_random(int fd) noexcept;

// lseek(2); the new position or -errno.
int64_t os_seek(int fd, int64_t offset, int whence);
// ftruncate(2); 0 or -errno.
int os_truncate(int fd, int64_t size);
// Extends the file from `from` (its length now) to `to` bytes with blocks
// the file system has set aside, so that stores into a mapping of the new
// bytes cannot fault for want of space: fallocate(2), and where the file
// system lacks it, zero bytes written. 0 or -errno (ENOSPC, EFBIG past the
// file-size limit); on failure the file may have grown part of the way.
int os_reserve(int fd, int64_t from, int64_t to);

// Takes a whole-file share lock without waiting: shared lets other shared
// holders in, exclusive lets nobody in. 0, -EWOULDBLOCK when another open
// file description holds a conflicting one, else -errno.
int os_share_probe(int fd, bool shared);

// Open-file-description byte-range locks: every descriptor opened
// separately excludes the others, in this process and in others, and a
// close drops only that description's locks. os_lock_range waits for the
// range without a time-out, until a stop request (platform/stop_request.h)
// ends the wait with -EINTR; `write` chooses a write lock (needs write
// access) over a read lock.
int os_lock_range(int fd, int64_t offset, int64_t length, bool write);
int os_unlock_range(int fd, int64_t offset, int64_t length);
// Whether another open file description holds a lock on the range: 1 yes,
// 0 no, a negative errno on failure (F_OFD_GETLK; locks of this
// description do not count).
int os_range_locked(int fd, int64_t offset, int64_t length);

struct os_file_stat {
    int64_t size;
    int64_t mtime;   // seconds since 1970-01-01 UTC
    int64_t btime;   // creation, seconds since 1970-01-01 UTC; 0 when unknown
    uint64_t device;
    uint64_t inode;
};
// fstat/statx of an open descriptor; 0 or -errno.
int os_file_info(int fd, os_file_stat* out);

// unlink(2) of `path` only while it still names the file open on `fd`, so
// a file that was replaced under the same name is never removed.
void os_unlink_if_same(int fd, char const* path) noexcept;

}  // namespace tarvokit
