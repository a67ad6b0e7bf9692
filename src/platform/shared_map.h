// SharedMap: a bounded, guarded shared mapping of an open file, through
// which a file's bytes are read, and for a descriptor open for writing also
// written, with a copy instead of a system call each.
//
// The mapping shows the file's page cache (platform/file_map.h): other
// processes' writes are seen at the next copy, and a store reaches the page
// cache at once, as a write call's bytes do; stores land in program order.
// Only the bytes the file is known to hold are touched (the bound,
// known()): a copy outside it answers `outside` and the caller uses the
// file. The owner moves the bound: grew() after a write call or a read
// through the file found bytes past it (no measure needed), measured()
// after the file was measured (it may have been cut back). The mapping is
// made a little larger than the file and, when the file outgrows it, again
// at least twice as large, so that a growing file is mapped again only a
// few times; the slack past the file's end costs only address space.
//
// Another program may still cut the file under the mapping. The copies are
// guarded (platform/mapped_copy.h): one that touches a page past the new
// end answers `cut` instead of faulting, and the bound shrinks to the
// file's measured length. A cut inside a page is not seen: the part of that
// page past the end reads as zero bytes and takes stores the file never
// keeps.
//
// bytes() is the mapping's base, for an owner that computes addresses in
// it (a table open alone keeps its redo slot at the file's end) and copies
// through the guarded functions itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mapped_copy.h"

namespace tarvokit {

class SharedMap {
public:
    enum class Copy { copied, outside, cut };

    SharedMap() = default;
    ~SharedMap() { reset(); }
    SharedMap(SharedMap const&) = delete;
    SharedMap& operator=(SharedMap const&) = delete;

    // Maps the file open on `fd`, known to hold `size` bytes, for reading
    // and, when `writable` and the descriptor allows it, writing; false
    // when the system refuses (nothing mapped: every copy answers
    // `outside`).
    bool attach(int fd, bool writable, uint64_t size) noexcept;
    // Binds the file open on `fd` for reading with nothing mapped yet:
    // cover() maps it.
    void bind(int fd) noexcept;
    void reset() noexcept;
    int fd() const noexcept { return fd_; }
    bool attached() const noexcept { return base_ != nullptr; }
    bool writable() const noexcept { return writable_; }
    uint64_t known() const noexcept { return known_; }
    uint64_t mapped() const noexcept { return mapped_; }
    // The mapped bytes, for an owner that alone changes the file's length.
    uint8_t* bytes() const noexcept { return base_; }

    // Whether the `length` bytes at `offset` lie inside the bound.
    bool holds(uint64_t offset, size_t length) const noexcept {
        return offset <= known_ && length <= known_ - offset;
    }
    // Copies the `length` bytes at `offset` out of the mapping.
    Copy read(uint64_t offset, void* target, size_t length) noexcept {
        if (!holds(offset, length)) return Copy::outside;
        return copied(os_mapped_read(target, base_ + offset, length));
    }
    // Stores `length` bytes at `offset` into a writable mapping.
    Copy write(uint64_t offset, void const* source, size_t length) noexcept {
        if (!writable_ || !holds(offset, length)) return Copy::outside;
        return copied(os_mapped_write(base_ + offset, source, length));
    }
    // Stores the `width` bytes at `offset` into a writable mapping with one
    // store instruction (platform/store_once.h).
    Copy write_once(uint64_t offset, void const* source, size_t width) noexcept {
        if (!writable_ || !holds(offset, width)) return Copy::outside;
        return copied(os_mapped_store_once(base_ + offset, source, width));
    }

    // The file holds at least `size` bytes (a write call or a read through
    // the file reached there): the bound grows, the mapping made again
    // larger when the file outgrows it.
    void grew(uint64_t size) noexcept {
        if (size > known_) measured(size);
    }
    // The file holds `size` bytes: the bound is set there (within the
    // mapping, made again larger when it must be and can be).
    void measured(uint64_t size) noexcept;
    // Makes the mapping span at least `size` bytes: mapped when nothing is,
    // else mapped again at least twice as large. False when the system
    // refuses; the mapping is then as it was.
    bool cover(uint64_t size) noexcept;
    // Makes the mapping span exactly `span` bytes (whole granules); false
    // as above.
    bool resize(uint64_t span) noexcept;
    // The file's length now, measured; -1 when it cannot be.
    int64_t measure() const noexcept;

private:
    // A guarded copy's answer; a fault means the file is shorter than
    // known, so it is measured again.
    Copy copied(bool done) noexcept {
        if (done) return Copy::copied;
        remeasure();
        return Copy::cut;
    }
    void remeasure() noexcept;

    int fd_ = -1;
    bool writable_ = false;
    uint8_t* base_ = nullptr;
    uint64_t mapped_ = 0;  // the mapping's length
    uint64_t known_ = 0;   // bytes the file is known to hold, within the mapping
};

// Mappings are made in whole granules: `length` rounded up to one.
constexpr uint64_t shared_map_granule = uint64_t{1} << 20;
constexpr uint64_t shared_map_granules(uint64_t length) noexcept {
    return (length + shared_map_granule - 1) / shared_map_granule * shared_map_granule;
}

}  // namespace tarvokit
