// RecordMap: a table file's bytes read, and for a table this process alone
// may change also written, through a shared mapping of the file instead of
// with one system call each.
//
// Reading: random reads of single records (a SEEK, a GO, a record lock's
// fresh copy) cost a system call each through the file, a copy through the
// mapping. The mapping shows the page cache, so another process's writes to
// the file are seen at the next read (on a local file system: NFS and the
// like are not supported). What the file is known to hold bounds every read
// from it: the bound grows when a read from the file finds more, and
// shrinks when the table cuts its file back, so no page beyond the file's
// end is ever touched. The caller reads only what cannot be cut meanwhile
// (records the header counts: processes of this engine cut back only an
// uncounted append). A file some other program cuts below its count while
// it is mapped faults the reader (SIGBUS) on the pages past the new end,
// as it would a table opened exclusively; the record lock's fresh copy is
// read through the file, where such damage is reported.
//
// Writing (attach_writable, for a file no other process may open): stores
// go into the mapping, which puts them in the page cache at once, as a
// write call would, so they outlive a killed process. The file is grown in
// large steps ahead of the stores, its new bytes zero; settle() cuts it back
// to its true length (at close, and before anything reads it by name or
// changes its length). A process killed before that leaves only zero bytes
// past what it wrote, which no record begins with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit {

class RecordMap {
public:
    RecordMap() = default;
    ~RecordMap() { reset(); }
    RecordMap(RecordMap const&) = delete;
    RecordMap& operator=(RecordMap const&) = delete;

    // Maps the file open on `fd` for reading from now on (-1: none).
    void attach(int fd) noexcept;
    // Maps the file open on `fd`, `length` bytes long, for reading and
    // writing; false (nothing mapped) when the system refuses.
    bool attach_writable(int fd, uint64_t length) noexcept;
    bool attached() const noexcept { return fd_ >= 0; }
    bool writable() const noexcept { return writable_; }
    // The `length` bytes at `offset` when the mapping holds them, else null.
    uint8_t const* find(uint64_t offset, size_t length) const noexcept {
        return offset <= known_ && length <= known_ - offset ? base_ + offset : nullptr;
    }
    // A read from the file found `size` bytes in it: the mapping covers
    // them (and the rest of the file) from now on, mapped again, larger,
    // when needed.
    void found(uint64_t size) noexcept;
    // Writable: stores `length` bytes at `offset`, the file grown first when
    // they reach past it. False when the file cannot grow: the mapping is
    // then given up (reset), and the caller writes through the file.
    bool store(uint64_t offset, void const* data, size_t length) noexcept;
    // The file's bytes from `size` on are no longer to be read; a writable
    // mapping also zeroes what was stored there (a failed append).
    void cut(uint64_t size) noexcept;
    // Writable: the file cut to its true length `size` when it was grown
    // past it. False when the system refused.
    bool settle(uint64_t size) noexcept;
    // Unmaps; a writable mapping is settled by its owner first.
    void reset() noexcept;

private:
    bool grow(uint64_t end) noexcept;

    int fd_ = -1;
    bool writable_ = false;
    uint8_t* base_ = nullptr;
    uint64_t mapped_ = 0;  // the mapping's length
    uint64_t known_ = 0;   // bytes the file is known to hold, within the mapping
    uint64_t length_ = 0;  // writable: the file's length now (grown ahead)
};

}  // namespace tarvokit
