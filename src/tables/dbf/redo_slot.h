// The redo slot: how a table file written by one process alone keeps a
// committed record whole through a kill when the change is too wide for
// one store instruction (platform/store_once.h).
//
// Such a file is grown ahead of its records (RecordMap), so there is zeroed
// room past the records the header counts. Its last bytes are kept for the
// slot: the record's new image, then a 16-byte seal saying where the image
// belongs. A wide rewrite copies the image into the slot, arms the seal with
// one store, copies the image into place, and disarms the seal with another
// store. A process killed between the two seal stores leaves the record
// possibly half rewritten, and an armed seal whose image is whole:
//
//     ... counted records | zero room | image (record length) | seal (16) |
//                                                                   file end
//
// The next open for writing puts the image in place before it cuts the room
// off (DbfFile::check_record_count); a read-only open reads the image in
// place of the record. The slot is cut off with the room whenever the file
// is settled (at close), so a table closed normally never carries one. An
// idle seal keeps its magic so that the image bytes before it are known as
// the slot's, not taken for a stray record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/format/byte_order.h"

namespace tarvokit {

struct RedoSeal {
    bool armed = false;
    uint32_t length = 0;  // the image's bytes, which end where the seal begins
    uint64_t offset = 0;  // the file position the image belongs at
};

constexpr size_t redo_seal_size = 16;
constexpr uint32_t redo_seal_armed = 0x2B524B54;  // "TKR+"
constexpr uint32_t redo_seal_idle = 0x2D524B54;   // "TKR-"

// The seal's 16 bytes: magic, image length, file position (little-endian).
inline void store_redo_seal(uint8_t* bytes, RedoSeal const& seal) noexcept {
    store_le32(bytes, seal.armed ? redo_seal_armed : redo_seal_idle);
    store_le32(bytes + 4, seal.length);
    store_le64(bytes + 8, seal.offset);
}

// The seal in `bytes`, the last 16 of a file; false when they are not one.
inline bool load_redo_seal(uint8_t const* bytes, RedoSeal* seal) noexcept {
    uint32_t magic = load_le32(bytes);
    if (magic != redo_seal_armed && magic != redo_seal_idle) return false;
    seal->armed = magic == redo_seal_armed;
    seal->length = load_le32(bytes + 4);
    seal->offset = load_le64(bytes + 8);
    return true;
}

}  // namespace tarvokit
