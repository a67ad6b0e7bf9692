// CRC-16, CRC-32 and CRC-32C (see checksum.h). The byte tables are built by
// the compiler; CRC-32C walks the aligned middle of its data eight bytes at
// a time through eight derived tables.
#include "builtins/checksum.h"

#include <array>
#include <cstring>

namespace tarvokit {

namespace {

using Table = std::array<uint32_t, 256>;

constexpr Table reflected_table(uint32_t polynomial) {
    Table t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ polynomial : r >> 1;
        t[i] = r;
    }
    return t;
}

// slicing[k][i]: the register after byte i followed by k zero bytes.
constexpr std::array<Table, 8> slicing_tables(uint32_t polynomial) {
    std::array<Table, 8> t{};
    t[0] = reflected_table(polynomial);
    for (size_t k = 1; k < 8; ++k)
        for (size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Table crc32_table = reflected_table(0xEDB88320u);
constexpr std::array<Table, 8> crc32c_tables = slicing_tables(0x82F63B78u);

inline uint32_t crc32c_byte(uint32_t r, unsigned char b) {
    return (r >> 8) ^ crc32c_tables[0][(r ^ b) & 0xFF];
}

}  // namespace

uint16_t crc16_ccitt(uint32_t seed, void const* bytes, size_t length) {
    auto p = static_cast<unsigned char const*>(bytes);
    uint16_t r = static_cast<uint16_t>(seed);
    if (r == 0) r = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        uint16_t x = static_cast<uint16_t>((r >> 8) ^ p[i]);
        x ^= x >> 4;
        r = static_cast<uint16_t>((r << 8) ^ (x << 12) ^ (x << 5) ^ x);
    }
    return r;
}

uint32_t crc32_ieee(uint32_t seed, void const* bytes, size_t length) {
    auto p = static_cast<unsigned char const*>(bytes);
    uint32_t r = ~seed;
    for (size_t i = 0; i < length; ++i) r = (r >> 8) ^ crc32_table[(r ^ p[i]) & 0xFF];
    return ~r;
}

uint32_t crc32c_castagnoli(uint32_t seed, void const* bytes, size_t length) {
    auto p = static_cast<unsigned char const*>(bytes);
    uint32_t r = seed;
    if (length >= 4) {
        // Up to the next four-byte boundary (one to four bytes).
        size_t head = 4 - (reinterpret_cast<uintptr_t>(p) & 3);
        for (size_t i = 0; i < head; ++i) r = crc32c_byte(r, *p++);
        length -= head;
        auto const& t = crc32c_tables;
        for (; length >= 8; length -= 8, p += 8) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + 4, 4);
            lo ^= r;
            r = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^
                t[4][lo >> 24] ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^
                t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        }
    }
    for (size_t i = 0; i < length; ++i) r = crc32c_byte(r, p[i]);
    return r;
}

}  // namespace tarvokit
