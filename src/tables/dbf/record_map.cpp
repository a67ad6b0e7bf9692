// RecordMap: mapping the file once, then again at least twice as large
// when it has grown past the mapping (appends), so that a growing table is
// mapped again only a few times; a file written alone grows in steps that
// double up to a cap, so that appending costs a system call only now and
// then.
#include "tables/dbf/record_map.h"

#include <algorithm>
#include <atomic>

#include "platform/file_io.h"
#include "platform/file_map.h"
#include "platform/mapped_copy.h"

namespace tarvokit {

namespace {

constexpr uint64_t map_granule = uint64_t{1} << 20;
constexpr uint64_t max_growth_step = uint64_t{64} << 20;

uint64_t granules(uint64_t length) {
    return (length + map_granule - 1) / map_granule * map_granule;
}

// The file's length now; -1 when it cannot be measured.
int64_t measured_length(int fd) {
    os_file_stat info;
    if (os_file_info(fd, &info) != 0 || info.size < 0) return -1;
    return info.size;
}

}  // namespace

void RecordMap::attach(int fd) noexcept {
    reset();
    fd_ = fd;
}

bool RecordMap::attach_shared(int fd, uint64_t length) noexcept {
    reset();
    uint64_t span = granules(std::max(length, map_granule));
    if (span > SIZE_MAX) return false;
    void* block = os_map_write(fd, static_cast<size_t>(span));
    if (block == nullptr) return false;
    fd_ = fd;
    mode_ = Mode::sharing;
    base_ = static_cast<uint8_t*>(block);
    mapped_ = span;
    known_ = length;
    return true;
}

bool RecordMap::attach_writable(int fd, uint64_t length) noexcept {
    if (!attach_shared(fd, length)) return false;
    mode_ = Mode::alone;
    length_ = length;
    return true;
}

void RecordMap::reset() noexcept {
    os_unmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = known_ = length_ = 0;
    mode_ = Mode::reading;
    fd_ = -1;
}

void RecordMap::found(uint64_t size) noexcept {
    if (fd_ < 0 || mode_ == Mode::alone || size <= known_) return;
    if (size <= mapped_) {
        known_ = size;
        return;
    }
    int64_t measured = measured_length(fd_);
    if (measured < 0 || static_cast<uint64_t>(measured) < size) return;  // cut meanwhile
    uint64_t file_size = static_cast<uint64_t>(measured);
    uint64_t length = granules(mapped_ * 2 > file_size ? mapped_ * 2 : file_size);
    if (length > SIZE_MAX) return;
    void* block = base_ == nullptr
                      ? const_cast<void*>(os_map_read(fd_, static_cast<size_t>(length)))
                      : os_remap(base_, static_cast<size_t>(mapped_), static_cast<size_t>(length));
    if (block == nullptr) {
        // Reading: not to be tried at every read, all reads go to the file.
        // Sharing: the mapping stays as it was, for what it holds.
        if (mode_ == Mode::reading) reset();
        return;
    }
    base_ = static_cast<uint8_t*>(block);
    mapped_ = length;
    known_ = file_size;
}

// A guarded copy that faulted: the file is shorter than the bound said.
void RecordMap::lost() noexcept {
    int64_t measured = measured_length(fd_);
    uint64_t size = measured < 0 ? 0 : static_cast<uint64_t>(measured);
    if (size < known_) known_ = size;
}

RecordMap::Copy RecordMap::copy_guarded(uint64_t offset, void* out, size_t length) noexcept {
    if (os_mapped_read(out, base_ + offset, length)) return Copy::copied;
    lost();
    return Copy::cut;
}

// ---- writing ----

bool RecordMap::store(uint64_t offset, void const* data, size_t length) noexcept {
    switch (mode_) {
        case Mode::reading:
            return false;
        case Mode::sharing:
            if (!holds(offset, length)) return false;
            if (os_mapped_write(base_ + offset, data, length)) return true;
            lost();
            return false;
        case Mode::alone:
            break;
    }
    return store_alone(offset, data, length);
}

bool RecordMap::store_alone(uint64_t offset, void const* data, size_t length) noexcept {
    if (offset > UINT64_MAX - length) return false;
    uint64_t end = offset + length;
    if (end > length_ && !grow(end)) {
        // The grown tail, if any, is cut off before the file is written
        // through its descriptor (a failed cut leaves zero bytes, which
        // the next open for writing drops).
        settle(known_);
        reset();
        return false;
    }
    std::memcpy(base_ + offset, data, length);
    // Stores reach the page cache in program order: a record is there
    // before the header that counts it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (end > known_) known_ = end;
    return true;
}

// Doubling the file, to one granule at least and by at most the cap at a
// time; the mapping follows when the file outgrows it.
bool RecordMap::grow(uint64_t end) noexcept {
    uint64_t want = granules(std::max({end, map_granule, length_ + std::min(length_, max_growth_step)}));
    if (want > SIZE_MAX || want > uint64_t{INT64_MAX}) return false;
    if (want > mapped_) {
        void* moved = os_remap(base_, static_cast<size_t>(mapped_), static_cast<size_t>(want));
        if (moved == nullptr) return false;
        base_ = static_cast<uint8_t*>(moved);
        mapped_ = want;
    }
    if (os_truncate(fd_, static_cast<int64_t>(want)) != 0) return false;
    length_ = want;
    return true;
}

void RecordMap::cut(uint64_t size) noexcept {
    if (known_ <= size) return;
    if (mode_ == Mode::alone) std::memset(base_ + size, 0, known_ - size);
    known_ = size;
}

bool RecordMap::settle(uint64_t size) noexcept {
    if (mode_ != Mode::alone || length_ == size) return true;
    if (os_truncate(fd_, static_cast<int64_t>(size)) != 0) return false;
    length_ = size;
    if (known_ > size) known_ = size;
    return true;
}

}  // namespace tarvokit
