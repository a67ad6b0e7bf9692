// RecordMap: the table file's modes over one shared mapping. Reading maps
// at the first read that finds bytes, sharing maps at once and measures the
// file before it maps again larger (an append another process cut back
// meanwhile is not to be mapped); a file written alone grows in steps that
// double up to a cap, so that appending costs a system call only now and
// then, and keeps its last bytes for the redo slot (redo_slot.h); near a
// full disk the steps shrink, and what they reserved is given back to a
// write that finds the disk full (platform/disk_reservations.h).
#include "tables/dbf/record_map.h"

#include <algorithm>
#include <atomic>

#include "platform/disk_reservations.h"
#include "platform/file_io.h"
#include "platform/mapped_copy.h"
#include "platform/store_once.h"
#include "tables/dbf/redo_slot.h"

namespace tarvokit {

namespace {

constexpr uint64_t max_growth_step = uint64_t{64} << 20;

}  // namespace

bool RecordMap::attach_shared(int fd, uint64_t length) noexcept {
    reset();
    if (!map_.attach(fd, true, length)) return false;
    if (!map_.writable()) {
        map_.reset();
        return false;
    }
    mode_ = Mode::sharing;
    return true;
}

bool RecordMap::attach_writable(int fd, uint64_t length, size_t slot_image) noexcept {
    if (!attach_shared(fd, length)) return false;
    mode_ = Mode::alone;
    length_ = length;
    slot_image_ = slot_image;
    return true;
}

void RecordMap::reset() noexcept {
    if (mode_ == Mode::alone) disk_reservation_withdraw(this);
    map_.reset();
    length_ = 0;
    slot_image_ = 0;
    slot_used_ = false;
    mode_ = Mode::reading;
}

void RecordMap::found(uint64_t size) noexcept {
    if (!attached() || mode_ == Mode::alone || size <= map_.known()) return;
    if (size <= map_.mapped()) {
        map_.measured(size);
        return;
    }
    int64_t measured = map_.measure();
    if (measured < 0 || static_cast<uint64_t>(measured) < size) return;  // cut meanwhile
    uint64_t file_size = static_cast<uint64_t>(measured);
    if (!map_.cover(file_size)) {
        // Reading: not to be tried at every read, all reads go to the file.
        // Sharing: the mapping stays as it was, for what it holds.
        if (mode_ == Mode::reading) reset();
        return;
    }
    map_.measured(file_size);
}

// ---- writing ----

RecordMap::Copy RecordMap::store(uint64_t offset, void const* data, size_t length) noexcept {
    switch (mode_) {
        case Mode::reading:
            return Copy::outside;
        case Mode::sharing:
            return map_.write(offset, data, length);
        case Mode::alone:
            break;
    }
    return store_alone(offset, data, length);
}

RecordMap::Copy RecordMap::store_once(uint64_t offset, void const* data, size_t width) noexcept {
    if (mode_ == Mode::reading) return Copy::outside;
    return map_.write_once(offset, data, width);
}

RecordMap::Copy RecordMap::store_alone(uint64_t offset, void const* data, size_t length) noexcept {
    if (offset > UINT64_MAX - length - reserved()) return Copy::outside;
    uint64_t end = offset + length;
    if (end + reserved() > length_) {
        Copy grown = grow(end);
        if (grown == Copy::cut) return grown;
        if (grown != Copy::copied) {
            // The grown tail, if any, is cut off before the file is written
            // through its descriptor (a failed cut leaves zero bytes, which
            // the next open for writing drops).
            settle(map_.known());
            reset();
            return Copy::outside;
        }
    }
    map_.grew(end);
    // Stores reach the page cache in program order: a record is there
    // before the header that counts it.
    return map_.write(offset, data, length);
}

// A wide rewrite: the image into the slot, the seal armed with one store,
// the image into place, the seal disarmed with another store, the slot
// cleared. A slot not yet used gets an idle seal first, so that no moment
// leaves image bytes in the room without a seal that claims them. The
// seal's stores are compiler barriers (their asm clobbers memory), so the
// copies reach the page cache in this order: a kill anywhere leaves the
// bytes in place whole, or an armed seal behind a whole image; after the
// rewrite the room holds zeros again, which programs that read a file to
// its end pass over.
RecordMap::Copy RecordMap::store_whole(uint64_t offset, void const* data, size_t length) noexcept {
    if (mode_ != Mode::alone || length == 0 || length != slot_image_ || !holds(offset, length))
        return Copy::outside;
    if (length_ < map_.known() + reserved()) {
        Copy grown = grow(map_.known());
        if (grown != Copy::copied) return grown;
    }
    uint8_t* seal_at = map_.bytes() + length_ - redo_seal_size;
    uint8_t idle[redo_seal_size], armed[redo_seal_size];
    store_redo_seal(idle, RedoSeal{false, static_cast<uint32_t>(length), offset});
    store_redo_seal(armed, RedoSeal{true, static_cast<uint32_t>(length), offset});
    if (!slot_used_) {
        if (!os_mapped_store_once(seal_at, idle, redo_seal_size)) return Copy::cut;
        slot_used_ = true;
    }
    if (!os_mapped_write(seal_at - length, data, length) ||
        !os_mapped_store_once(seal_at, armed, redo_seal_size) ||
        !os_mapped_write(map_.bytes() + offset, data, length) ||
        !os_mapped_store_once(seal_at, idle, redo_seal_size) || !clear_slot())
        return Copy::cut;
    return Copy::copied;
}

// The bytes kept past the records for the slot.
size_t RecordMap::reserved() const noexcept { return slot_image_ == 0 ? 0 : slot_image_ + redo_seal_size; }

// The slot's bytes back to zero: the image first, then the seal with one
// store, so that a kill leaves either a seal that claims the bytes before
// it or nothing but zeros. False when the file was cut under them.
bool RecordMap::clear_slot() noexcept {
    if (!slot_used_) return true;
    uint8_t* seal_at = map_.bytes() + length_ - redo_seal_size;
    static uint8_t const zeros[4096] = {};
    for (size_t done = 0; done < slot_image_;) {
        size_t n = std::min(sizeof zeros, slot_image_ - done);
        if (!os_mapped_write(seal_at - slot_image_ + done, zeros, n)) return false;
        done += n;
    }
    if (!os_mapped_store_once(seal_at, zeros, redo_seal_size)) return false;
    slot_used_ = false;
    return true;
}

// Whether the file is shorter than this mapping left it: another program
// cut it (or it cannot be measured).
bool RecordMap::cut_short() const noexcept {
    int64_t size = map_.measure();
    return size < 0 || static_cast<uint64_t>(size) < length_;
}

// Doubling the file, to one granule at least and by at most the cap at a
// time, with room for the slot past `end`; the mapping follows when the
// file outgrows it. The new blocks are reserved, not only promised (a
// file extended by its length alone faults at the first store its disk
// has no room for). `cut` when the file is shorter than it was left: it
// is not extended again over what was cut; `outside` when the system
// refused, the file then as long as before.
RecordMap::Copy RecordMap::grow(uint64_t end) noexcept {
    uint64_t need = end + reserved();
    uint64_t want = shared_map_granules(std::max({need, shared_map_granule, length_ + std::min(length_, max_growth_step)}));
    if (want > SIZE_MAX || want > uint64_t{INT64_MAX}) return Copy::outside;
    if (cut_short()) return Copy::cut;
    want = within_free_space(need, want);
    if (want > map_.mapped() && !map_.resize(want)) return Copy::outside;
    if (os_reserve(map_.fd(), static_cast<int64_t>(length_), static_cast<int64_t>(want)) != 0) {
        os_truncate(map_.fd(), static_cast<int64_t>(length_));
        return Copy::outside;
    }
    if (!clear_slot()) return Copy::cut;
    length_ = want;
    // The blocks past what the file holds are given back when a write of
    // this thread finds the disk full.
    try {
        disk_reservation_hold(this, &RecordMap::give_back);
    } catch (...) {
        settle(map_.known());
    }
    return Copy::copied;
}

// Near a full disk the file grows by at most half the free space past what
// it needs: the rest stays free for the other files of the table.
uint64_t RecordMap::within_free_space(uint64_t need, uint64_t want) const noexcept {
    long long free = os_free_disk_bytes(map_.fd());
    if (free < 0) return want;
    uint64_t ahead = std::max(need, length_) + static_cast<uint64_t>(free) / 2;
    return std::max(need, std::min(want, ahead));
}

void RecordMap::give_back(void* self) noexcept {
    auto* map = static_cast<RecordMap*>(self);
    if (!map->settle(map->map_.known())) disk_reservation_withdraw(self);
}

void RecordMap::cut(uint64_t size) noexcept {
    uint64_t known = map_.known();
    if (known <= size) return;
    if (mode_ == Mode::alone) std::memset(map_.bytes() + size, 0, known - size);
    map_.measured(size);
}

bool RecordMap::settle(uint64_t size) noexcept {
    if (mode_ != Mode::alone || length_ == size) return true;
    int64_t measured = map_.measure();
    if (measured < 0 || static_cast<uint64_t>(measured) < size) return false;
    if (os_truncate(map_.fd(), static_cast<int64_t>(size)) != 0) return false;
    disk_reservation_withdraw(this);
    length_ = size;
    slot_used_ = false;
    if (map_.known() > size) map_.measured(size);
    return true;
}

}  // namespace tarvokit
