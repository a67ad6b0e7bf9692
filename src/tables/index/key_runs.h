// Runs of bytes at the ends of index keys, measured eight bytes at a time:
// the pad bytes a key ends with and the bytes two keys begin with alike.
// A compact leaf stores neither, so every entry written measures both, and
// wide character keys are mostly pad.
#pragma once

#include <cstdint>

#include "tables/format/byte_order.h"

namespace tarvokit {

// How many of the last bytes of key[0 .. length) equal pad.
inline uint32_t trailing_pad_count(uint8_t const* key, uint32_t length, uint8_t pad) noexcept {
    uint64_t const pads = 0x0101010101010101ull * pad;
    uint32_t end = length;
    // Whole runs of 32 pad bytes first: a wide key is mostly pad.
    while (end >= 32 && ((load_le64(key + end - 8) ^ pads) | (load_le64(key + end - 16) ^ pads) |
                         (load_le64(key + end - 24) ^ pads) | (load_le64(key + end - 32) ^ pads)) == 0)
        end -= 32;
    while (end >= 8) {
        uint64_t differ = load_le64(key + end - 8) ^ pads;
        if (differ != 0) return length - end + static_cast<uint32_t>(__builtin_clzll(differ)) / 8;
        end -= 8;
    }
    while (end > 0 && key[end - 1] == pad) --end;
    return length - end;
}

// How many of the first `limit` bytes of a and b are equal, counted from the start.
inline uint32_t shared_prefix(uint8_t const* a, uint8_t const* b, uint32_t limit) noexcept {
    uint32_t d = 0;
    while (d + 8 <= limit) {
        uint64_t differ = load_le64(a + d) ^ load_le64(b + d);
        if (differ != 0) return d + static_cast<uint32_t>(__builtin_ctzll(differ)) / 8;
        d += 8;
    }
    while (d < limit && a[d] == b[d]) ++d;
    return d;
}

}  // namespace tarvokit
