// File: the byte-file layer under the table engine.
//
// A File is a file of bytes with positioned reads and writes, byte-range
// locks, size and times. DiskFile implements it over a POSIX descriptor;
// MemoryFile keeps it in 4096-byte pages for names that begin "memory:///"
// (in-memory tables and cursors). create_file and open_file choose the
// implementation; the caller owns the result and deletes it through the
// virtual destructor. Disk failures are thrown as the file_error family,
// which the table engine turns into the language's runtime errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

// Open flags (bits of File::flags).
enum FileFlags : int32_t {
    FileRead = 1,
    FileWrite = 2,
    FileShared = 4,         // others may read and write it at the same time
    FileTemporary = 8,      // create: a fresh name, removed when this File closes
    FileDeleteOnClose = 16, // open: removed when this File closes
};

// The exception family; the catcher knows only the class (and a failed
// write's file).
class TARVOKIT_API file_error {};
class TARVOKIT_API file_sharing_violation : public file_error {};
class TARVOKIT_API file_error_exists : public file_error {};
class TARVOKIT_API file_access_denied : public file_error {};
class TARVOKIT_API file_read_failed : public file_error {};
// Carries the name of the file that refused the write (empty when the
// thrower has none), so that a table's error names its .cdx or .fpt when
// that is what the disk refused.
class TARVOKIT_API file_write_failed : public file_error {
public:
    file_write_failed() = default;
    explicit file_write_failed(String file) : name(std::move(file)) {}
    String name;
};
class TARVOKIT_API file_lock_failed : public file_error {};
// A lock wait ended by a request to stop the process (SIGTERM, SIGINT).
class TARVOKIT_API file_lock_interrupted : public file_lock_failed {};
class TARVOKIT_API file_unlock_failed : public file_error {};

class File {
public:
    File(String name, int flags);
    virtual ~File();
    File(File const&) = delete;
    File& operator=(File const&) = delete;

    // Absolute position; the new position, -1 on failure.
    virtual int64_t seek(int64_t position) = 0;
    // origin 0 start, 1 current position, 2 end.
    virtual int64_t seek(int64_t offset, int origin) = 0;
    // At the current position, which advances.
    virtual void write(void const* data, size_t size) = 0;
    // All of `size` bytes at `position`.
    virtual void writeex(int64_t position, void const* data, size_t size) = 0;
    // At the current position, which advances; the bytes read.
    virtual size_t read(void* buffer, size_t size) = 0;
    // Up to `size` bytes at `position`; fewer only at the end of the file.
    virtual size_t readex(int64_t position, void* buffer, size_t size) = 0;
    virtual int64_t tell() = 0;
    virtual void close() = 0;
    virtual void remove() = 0;
    // Cuts the file to `size` bytes (or extends it with zeros). A file that
    // cannot change its length throws file_write_failed.
    virtual void truncate(int64_t size);
    // Exclusive lock of `size` bytes from `position`, waiting for it. Other
    // File objects are excluded, in this process and in others. Locks of one
    // File do not count or nest: locking a range it already holds changes
    // nothing, and unlocking releases every byte of the range at once.
    // False, at once, when the calling thread holds part of the range
    // through another File of the same file: waiting would never end.
    virtual bool lock(int64_t position, int64_t size) = 0;
    virtual bool unlock(int64_t position, int64_t size) = 0;
    virtual int64_t size() = 0;
    // Seconds since 1970-01-01 UTC; 0 when unknown.
    virtual int64_t last_write_time() = 0;
    virtual int64_t creation_time() = 0;

    String name;    // UTF-8: the path of a disk file, the made name of a memory file
    int32_t flags;  // FileFlags as recorded at creation or opening
};

// A file on disk: one descriptor, -1 after close.
class DiskFile final : public File {
public:
    static File* create(String name, int flags);
    static File* open(String name, int flags);
    ~DiskFile() override;

    int64_t seek(int64_t position) override;
    int64_t seek(int64_t offset, int origin) override;
    void write(void const* data, size_t size) override;
    void writeex(int64_t position, void const* data, size_t size) override;
    size_t read(void* buffer, size_t size) override;
    size_t readex(int64_t position, void* buffer, size_t size) override;
    int64_t tell() override;
    void close() override;
    void remove() override;
    void truncate(int64_t size) override;
    bool lock(int64_t position, int64_t size) override;
    bool unlock(int64_t position, int64_t size) override;
    int64_t size() override;
    int64_t last_write_time() override;
    int64_t creation_time() override;

    int descriptor() const noexcept { return fd; }

private:
    DiskFile(String name, int flags, int fd, bool unlink_on_close);

    // Whether the file's device and inode are known: read once, at the
    // first lock (an open descriptor's file never changes).
    bool identity_known() { return identity_known_ || read_identity(); }
    bool read_identity();

    int fd;
    bool unlink_on_close;  // temporary or delete-on-close
    bool identity_known_ = false;
    uint64_t device_ = 0, inode_ = 0;
};

// A file in memory, reachable only through its File object.
class MemoryFile final : public File {
public:
    static constexpr int64_t page_size = 4096;

    static File* create(String name, int flags);
    // `name` without its file-name part, the object's address in lowercase
    // hexadecimal, then the name's extension.
    static String make_name(String name, MemoryFile const* file);
    ~MemoryFile() override;

    int64_t seek(int64_t position) override;
    int64_t seek(int64_t offset, int origin) override;
    void write(void const* data, size_t size) override;
    void writeex(int64_t position, void const* data, size_t size) override;
    size_t read(void* buffer, size_t size) override;
    size_t readex(int64_t position, void* buffer, size_t size) override;
    int64_t tell() override;
    void close() override;
    void remove() override;
    void truncate(int64_t size) override;
    bool lock(int64_t position, int64_t size) override;
    bool unlock(int64_t position, int64_t size) override;
    int64_t size() override;
    int64_t last_write_time() override;
    int64_t creation_time() override;

    size_t page_count() const noexcept { return pages.size(); }
    bool has_page(uint64_t number) const { return pages.count(number) != 0; }

private:
    explicit MemoryFile(int flags);

    int64_t file_size = 0;
    int64_t position = 0;
    std::map<uint64_t, std::unique_ptr<unsigned char[]>> pages;
};

// A new, empty file: in memory for names that begin "memory:///" (any
// case), else on disk.
File* create_file(String name, int flags);
// An existing disk file (a memory name fails as a disk name would).
File* open_file(String name, int flags);
// The UTF-8 path of a name, "\" read as "/"; false for a name holding a
// zero byte, which no path can (a truncated name would reach another file).
bool file_path_of(String const& name, std::string* path);

// The length of the file (0 when it cannot be measured); the position is
// left at the end.
int64_t file_seek_end(File* file);

}  // namespace tarvokit
