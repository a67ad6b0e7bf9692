// IndexMap: the mapping is made a little larger than the file, and again at
// least twice as large when the file outgrows it, so that a growing index
// is mapped again only a few times. Nothing past the known length is ever
// touched, so the slack beyond the file's end costs only address space.
#include "tables/index/index_map.h"

#include <algorithm>

#include "platform/file_io.h"
#include "platform/file_map.h"

namespace tarvokit {

namespace {

constexpr uint64_t map_granule = uint64_t{1} << 20;

uint64_t granules(uint64_t length) { return (length + map_granule - 1) / map_granule * map_granule; }

}  // namespace

void IndexMap::attach(int fd, bool writable, uint64_t size) noexcept {
    reset();
    if (fd < 0) return;
    uint64_t span = granules(std::max(size + 1, map_granule));
    if (span > SIZE_MAX) return;
    void* block = writable ? os_map_write(fd, static_cast<size_t>(span)) : nullptr;
    writable_ = block != nullptr;
    if (block == nullptr) block = const_cast<void*>(os_map_read(fd, static_cast<size_t>(span)));
    if (block == nullptr) return;
    fd_ = fd;
    base_ = static_cast<uint8_t*>(block);
    mapped_ = span;
    known_ = size;
}

void IndexMap::reset() noexcept {
    os_unmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = known_ = 0;
    writable_ = false;
    fd_ = -1;
}

void IndexMap::measured(uint64_t size) noexcept {
    if (base_ == nullptr) return;
    if (size <= mapped_) {
        known_ = size;
        return;
    }
    grow_known(size);
}

// A mapping that cannot grow keeps what it maps: the rest of the file is
// read and written through it.
void IndexMap::grow_known(uint64_t size) noexcept {
    if (base_ == nullptr) return;
    if (size > mapped_) {
        uint64_t span = granules(std::max(size, mapped_ * 2));
        void* moved = span <= SIZE_MAX ? os_remap(base_, static_cast<size_t>(mapped_), static_cast<size_t>(span))
                                       : nullptr;
        if (moved == nullptr) {
            known_ = mapped_;
            return;
        }
        base_ = static_cast<uint8_t*>(moved);
        mapped_ = span;
    }
    known_ = size;
}

void IndexMap::remeasure() noexcept {
    os_file_stat info{};
    if (os_file_info(fd_, &info) != 0 || info.size < 0) {
        known_ = 0;
        return;
    }
    known_ = std::min(static_cast<uint64_t>(info.size), std::min(known_, mapped_));
}

}  // namespace tarvokit
