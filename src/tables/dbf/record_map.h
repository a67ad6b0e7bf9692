// RecordMap: the records of a table opened exclusively, read straight from
// a read-only mapping of its file instead of with one read call each.
//
// Random reads of single records (a SEEK, a GO) cost a system call each;
// through the mapping they cost a copy. Only this process writes such a
// table, and its writes go through the page cache the mapping shows, so
// the mapping is never stale. What the file is known to hold bounds every
// read from it: the bound grows when a read from the file finds more, and
// shrinks when the table cuts its file back, so no page beyond the file's
// end is ever touched. A table opened shared reads every record from the
// file, as other processes may change or cut it at any time.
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

    // Maps the file open on `fd` from now on (-1: none).
    void attach(int fd) noexcept;
    bool attached() const noexcept { return fd_ >= 0; }
    // The `length` bytes at `offset` when the mapping holds them, else null.
    uint8_t const* find(uint64_t offset, size_t length) const noexcept {
        return offset <= known_ && length <= known_ - offset ? base_ + offset : nullptr;
    }
    // A read from the file found `size` bytes in it: the mapping covers
    // them (and the rest of the file) from now on, mapped again, larger,
    // when needed.
    void found(uint64_t size) noexcept;
    // The file was cut to `size` bytes.
    void cut(uint64_t size) noexcept {
        if (known_ > size) known_ = size;
    }
    void reset() noexcept;

private:
    int fd_ = -1;
    uint8_t const* base_ = nullptr;
    uint64_t mapped_ = 0;  // the mapping's length
    uint64_t known_ = 0;   // bytes the file is known to hold, within the mapping
};

}  // namespace tarvokit
