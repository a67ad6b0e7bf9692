// Byte order of the table files: little-endian integers in the .dbf header,
// descriptors and records, big-endian ones in the .fpt header and blocks.
//
// Every multi-byte number of a file goes through these loads and stores;
// no structure is ever cast onto a file buffer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvokit {

static_assert(std::endian::native == std::endian::little, "the loads assume a little-endian host");

inline uint16_t load_le16(void const* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t load_le32(void const* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint64_t load_le64(void const* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store_le16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void store_le32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void store_le64(void* p, uint64_t v) { std::memcpy(p, &v, 8); }

inline uint16_t load_be16(void const* p) { return __builtin_bswap16(load_le16(p)); }
inline uint32_t load_be32(void const* p) { return __builtin_bswap32(load_le32(p)); }
inline void store_be16(void* p, uint16_t v) { store_le16(p, __builtin_bswap16(v)); }
inline void store_be32(void* p, uint32_t v) { store_le32(p, __builtin_bswap32(v)); }

}  // namespace tarvokit
