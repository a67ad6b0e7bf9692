// RecordMap: mapping the file once, then again at least twice as large
// when it has grown past the mapping (appends), so that a growing table is
// mapped again only a few times.
#include "tables/dbf/record_map.h"

#include "platform/file_io.h"
#include "platform/file_map.h"

namespace tarvokit {

namespace {

constexpr uint64_t map_granule = uint64_t{1} << 20;

}  // namespace

void RecordMap::attach(int fd) noexcept {
    reset();
    fd_ = fd;
}

void RecordMap::reset() noexcept {
    os_unmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = known_ = 0;
    fd_ = -1;
}

void RecordMap::found(uint64_t size) noexcept {
    if (fd_ < 0 || size <= known_) return;
    if (size <= mapped_) {
        known_ = size;
        return;
    }
    os_file_stat info;
    if (os_file_info(fd_, &info) != 0 || info.size < 0) return;
    uint64_t file_size = static_cast<uint64_t>(info.size);
    if (file_size < size) return;  // cut meanwhile: leave the mapping as it is
    uint64_t length = mapped_ * 2 > file_size ? mapped_ * 2 : file_size;
    length = (length + map_granule - 1) / map_granule * map_granule;
    if (length > SIZE_MAX) return;
    void const* block = os_map_read(fd_, static_cast<size_t>(length));
    if (block == nullptr) {
        reset();  // not to be tried at every read: all reads go to the file
        return;
    }
    os_unmap(base_, mapped_);
    base_ = static_cast<uint8_t const*>(block);
    mapped_ = length;
    known_ = file_size;
}

}  // namespace tarvokit
