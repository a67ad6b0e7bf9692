// IndexMap: an index file's blocks read and written through a shared
// mapping of the file instead of with one system call each.
//
// The index file (IndexFile) reads its stamp, tag headers and nodes, and
// writes its change mark, nodes and tag headers, through copies into and out
// of the mapping. A store into a shared mapping reaches the page cache at
// once, as a write call's bytes do: other processes' reads and mappings see
// it at once (on a local file system), and it outlives a killed process.
// Stores land in program order, so the order of the mark, the nodes, the
// headers and the cleared mark, on which the crash rules rest, is the order
// of the calls.
//
// Only the bytes the file is known to hold are touched: the length measured
// at attach and by measured(), raised by holds() when a write call or a
// read through the file finds the file longer (new nodes are appended with
// a write call, after which the mapping knows them without measuring). A
// copy outside that range answers `outside` and the caller uses the file.
// Another program may still cut the file while it is mapped: the copies are
// guarded (platform/mapped_copy.h) and answer `cut` instead of faulting;
// the known length is then measured again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mapped_copy.h"

namespace tarvokit {

class IndexMap {
public:
    enum class Copy { done, outside, cut };

    IndexMap() = default;
    ~IndexMap() { reset(); }
    IndexMap(IndexMap const&) = delete;
    IndexMap& operator=(IndexMap const&) = delete;

    // Maps the file open on `fd`, `size` bytes long, for reading and, when
    // `writable` (the descriptor is open for both), writing. Nothing is
    // mapped when the system refuses: every copy then answers `outside`.
    void attach(int fd, bool writable, uint64_t size) noexcept;
    void reset() noexcept;
    bool attached() const noexcept { return base_ != nullptr; }
    bool writable() const noexcept { return writable_; }
    uint64_t known() const noexcept { return known_; }

    // Copies the `length` bytes at `offset` out of the mapping.
    Copy read(uint64_t offset, void* target, size_t length) noexcept {
        if (!holds_range(offset, length)) return Copy::outside;
        return copied(os_mapped_read(target, base_ + offset, length));
    }
    // Stores `length` bytes at `offset` into a writable mapping.
    Copy write(uint64_t offset, void const* source, size_t length) noexcept {
        if (!writable_ || !holds_range(offset, length)) return Copy::outside;
        return copied(os_mapped_write(base_ + offset, source, length));
    }
    // The file holds at least `size` bytes (a write call or a read through
    // the file reached there): mapped again, larger, when it outgrows the
    // mapping.
    void holds(uint64_t size) noexcept {
        if (size > known_) grow_known(size);
    }
    // The file was measured `size` bytes long (it may have been cut back).
    void measured(uint64_t size) noexcept;

private:
    bool holds_range(uint64_t offset, size_t length) const noexcept {
        return offset <= known_ && length <= known_ - offset;
    }
    // A guarded copy's answer; a fault means the file is shorter than
    // known, so it is measured again.
    Copy copied(bool done) noexcept {
        if (done) return Copy::done;
        remeasure();
        return Copy::cut;
    }
    void grow_known(uint64_t size) noexcept;
    void remeasure() noexcept;

    int fd_ = -1;
    bool writable_ = false;
    uint8_t* base_ = nullptr;
    uint64_t mapped_ = 0;  // the mapping's length
    uint64_t known_ = 0;   // bytes the file is known to hold, within the mapping
};

}  // namespace tarvokit
