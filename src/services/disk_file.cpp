// DiskFile: a File over a POSIX descriptor.
//
// Share modes are whole-file flock locks taken right after opening (shared
// with bit 4, else exclusive); byte-range locks are open-file-description
// locks, so two DiskFile objects on one file exclude each other even in one
// process. A temporary or delete-on-close file is unlinked when this object
// closes it, as long as its name still refers to it.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/disk_reservations.h"
#include "platform/file_io.h"
#include "services/byte_lock_table.h"
#include "services/file.h"

namespace tarvokit {

namespace {

// The exception of a failed open or create (a create the disk has no room
// for is a failed write of that file).
[[noreturn]] void throw_open_error(int err, std::string const& path) {
    switch (err) {
    case ENOSPC:
    case EDQUOT: throw file_write_failed(String(path.c_str()));
    case EACCES:
    case EPERM:
    case EROFS: throw file_access_denied();
    case EEXIST: throw file_error_exists();
    case EWOULDBLOCK: throw file_sharing_violation();
    default: throw file_error();
    }
}

// ENOSPC, EFBIG (past the file-size limit), EIO and the rest: the write
// did not happen, in the file named.
[[noreturn]] void throw_write_error(int err, String const& name) {
    if (err == EACCES || err == EPERM || err == EROFS || err == EBADF) throw file_access_denied();
    throw file_write_failed(name);
}

// The identity under which the byte-lock table knows the open file.
file_identity_st identity_of(int fd, bool* known) {
    os_file_stat info{};
    *known = os_file_info(fd, &info) == 0;
    return {info.device, info.inode};
}

// Opens, then takes the share lock; on refusal nothing was changed.
int open_shared(std::string const& path, int oflags, int flags) {
    int fd = os_open(path.c_str(), oflags);
    if (fd < 0) throw_open_error(-fd, path);
    int r = os_share_probe(fd, (flags & FileShared) != 0);
    if (r < 0) {
        os_close(fd);
        throw_open_error(-r, path);
    }
    return fd;
}

}  // namespace

DiskFile::DiskFile(String name, int flags, int fd, bool unlink_on_close)
    : File(std::move(name), flags), fd(fd), unlink_on_close(unlink_on_close) {}

DiskFile::~DiskFile() { close(); }

File* DiskFile::create(String name, int flags) {
    std::string path;
    if (!file_path_of(name, &path)) throw file_error();
    bool temporary = (flags & FileTemporary) != 0;
    // A temporary name must be new: an existing file or a planted link is
    // refused rather than followed or emptied.
    int oflags = O_RDWR | O_CREAT | (temporary ? O_EXCL | O_NOFOLLOW : 0);
    int fd = open_shared(path, oflags, flags);
    // Emptied only once the share lock is ours, so a refused create leaves
    // another holder's file alone.
    if (int r = os_truncate(fd, 0); r < 0) {
        os_close(fd);
        throw_open_error(-r, path);
    }
    try {
        return new DiskFile(String(path.c_str()), flags | FileRead | FileWrite, fd, temporary);
    } catch (...) {
        os_close(fd);
        throw;
    }
}

File* DiskFile::open(String name, int flags) {
    std::string path;
    if (!file_path_of(name, &path)) throw file_error();
    // Neither read nor write access (a file opened only to be deleted on
    // close) still needs a descriptor for the share lock: read-only.
    int access = O_RDONLY;
    if ((flags & FileRead) && (flags & FileWrite))
        access = O_RDWR;
    else if (flags & FileWrite)
        access = O_WRONLY;
    int fd = open_shared(path, access, flags);
    os_advise_random(fd);  // tables are read page by page, out of order
    try {
        return new DiskFile(String(path.c_str()), flags, fd, (flags & FileDeleteOnClose) != 0);
    } catch (...) {
        os_close(fd);
        throw;
    }
}

int64_t DiskFile::seek(int64_t position) {
    int64_t r = os_seek(fd, position, SEEK_SET);
    return r < 0 ? -1 : r;
}

int64_t DiskFile::seek(int64_t offset, int origin) {
    static int const whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    int64_t r = os_seek(fd, offset, whence[origin]);
    return r < 0 ? -1 : r;
}

void DiskFile::write(void const* data, size_t size) {
    if (fd < 0) throw file_write_failed();
    int64_t r = os_write(fd, data, size);
    if (r < 0) throw_write_error(static_cast<int>(-r), name);
}

// A disk found full is asked for the space this thread's tables hold ahead
// of their records (platform/disk_reservations.h), and the write, which
// may have been made in part, is made again once.
void DiskFile::writeex(int64_t position, void const* data, size_t size) {
    if (fd < 0) throw file_write_failed();
    int64_t r = os_pwrite(fd, data, size, position);
    if ((r == -ENOSPC || r == -EDQUOT) && disk_reservations_give_back())
        r = os_pwrite(fd, data, size, position);
    if (r < 0) throw_write_error(static_cast<int>(-r), name);
}

size_t DiskFile::read(void* buffer, size_t size) {
    int64_t r = os_read(fd, buffer, size);
    if (r < 0) throw file_read_failed();
    return static_cast<size_t>(r);
}

size_t DiskFile::readex(int64_t position, void* buffer, size_t size) {
    int64_t r = os_pread(fd, buffer, size, position);
    if (r < 0) throw file_read_failed();
    return static_cast<size_t>(r);
}

int64_t DiskFile::tell() {
    int64_t r = os_seek(fd, 0, SEEK_CUR);
    return r < 0 ? 0 : r;
}

void DiskFile::close() {
    if (fd < 0) return;
    byte_locks_drop_owner(this);
    if (unlink_on_close) {
        std::string path;
        if (file_path_of(name, &path)) os_unlink_if_same(fd, path.c_str());
    }
    os_close(fd);
    fd = -1;
}

void DiskFile::remove() {
    std::string path;
    if (file_path_of(name, &path)) ::unlink(path.c_str());
}

void DiskFile::truncate(int64_t size) {
    if (fd < 0 || size < 0) throw file_write_failed();
    if (int r = os_truncate(fd, size); r < 0) throw_write_error(-r, name);
}

bool DiskFile::read_identity() {
    file_identity_st id = identity_of(fd, &identity_known_);
    device_ = id.device;
    inode_ = id.inode;
    return identity_known_;
}

// A range the calling thread holds through another DiskFile of the same
// file is refused before the wait, which could never end.
bool DiskFile::lock(int64_t position, int64_t size) {
    if (size < 0) throw file_lock_failed();
    // A zero-length POSIX lock would cover everything to the end of the
    // file; a zero-byte range covers nothing.
    if (size == 0) return true;
    if (!identity_known()) throw file_lock_failed();
    file_identity_st id{device_, inode_};
    ByteClaim claim = byte_locks_claim(id, position, size, this);
    if (claim == ByteClaim::refused) return false;
    if (int r = os_lock_range(fd, position, size, (flags & FileWrite) != 0); r < 0) {
        if (claim == ByteClaim::claimed) byte_locks_withdraw(id, position, size, this);
        if (r == -EINTR) throw file_lock_interrupted();
        throw file_lock_failed();
    }
    return true;
}

bool DiskFile::unlock(int64_t position, int64_t size) {
    if (size < 0) throw file_unlock_failed();
    if (size == 0) return true;
    if (os_unlock_range(fd, position, size) < 0) throw file_unlock_failed();
    if (identity_known()) byte_locks_remove({device_, inode_}, position, size, this);
    return true;
}

int64_t DiskFile::size() {
    os_file_stat info;
    return os_file_info(fd, &info) < 0 ? 0 : info.size;
}

int64_t DiskFile::last_write_time() {
    os_file_stat info;
    return os_file_info(fd, &info) < 0 ? 0 : info.mtime;
}

int64_t DiskFile::creation_time() {
    os_file_stat info;
    return os_file_info(fd, &info) < 0 ? 0 : info.btime;
}

}  // namespace tarvokit
