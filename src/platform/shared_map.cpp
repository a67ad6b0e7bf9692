// SharedMap: mapping in granules of a megabyte, once at attach (or at the
// first cover() of a file bound lazily), then again at least twice as
// large when the file outgrows the mapping.
#include "platform/shared_map.h"

#include <algorithm>

#include "platform/file_io.h"
#include "platform/file_map.h"

namespace tarvokit {

bool SharedMap::attach(int fd, bool writable, uint64_t size) noexcept {
    reset();
    if (fd < 0) return false;
    uint64_t span = shared_map_granules(std::max(size + 1, shared_map_granule));
    if (span > SIZE_MAX) return false;
    void* block = writable ? os_map_write(fd, static_cast<size_t>(span)) : nullptr;
    writable_ = block != nullptr;
    if (block == nullptr) block = const_cast<void*>(os_map_read(fd, static_cast<size_t>(span)));
    if (block == nullptr) return false;
    fd_ = fd;
    base_ = static_cast<uint8_t*>(block);
    mapped_ = span;
    known_ = size;
    return true;
}

void SharedMap::bind(int fd) noexcept {
    reset();
    fd_ = fd;
}

void SharedMap::reset() noexcept {
    os_unmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = known_ = 0;
    writable_ = false;
    fd_ = -1;
}

// A mapping that cannot grow keeps what it maps: the rest of the file is
// read and written through the file.
void SharedMap::measured(uint64_t size) noexcept {
    if (base_ == nullptr) return;
    if (size > mapped_ && !cover(size)) {
        known_ = mapped_;
        return;
    }
    known_ = size;
}

bool SharedMap::cover(uint64_t size) noexcept {
    if (size <= mapped_ && base_ != nullptr) return true;
    return resize(shared_map_granules(std::max(size, mapped_ * 2)));
}

bool SharedMap::resize(uint64_t span) noexcept {
    if (fd_ < 0 || span > SIZE_MAX) return false;
    void* block = base_ != nullptr ? os_remap(base_, static_cast<size_t>(mapped_), static_cast<size_t>(span))
                  : writable_      ? os_map_write(fd_, static_cast<size_t>(span))
                                   : const_cast<void*>(os_map_read(fd_, static_cast<size_t>(span)));
    if (block == nullptr) return false;
    base_ = static_cast<uint8_t*>(block);
    mapped_ = span;
    return true;
}

int64_t SharedMap::measure() const noexcept {
    os_file_stat info{};
    if (os_file_info(fd_, &info) != 0 || info.size < 0) return -1;
    return info.size;
}

void SharedMap::remeasure() noexcept {
    int64_t size = measure();
    known_ = size < 0 ? 0 : std::min(static_cast<uint64_t>(size), known_);
}

}  // namespace tarvokit
