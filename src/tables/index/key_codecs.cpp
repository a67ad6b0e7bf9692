// keyN8, keyY8, keyI4: numbers as index-key bytes.
#include "tables/index/key_codecs.h"

#include <bit>
#include <cstring>

#include "tarvokit/string.h"
#include "tarvokit/wide_integer.h"

namespace tarvokit {

namespace {

// Fills from the last byte back, so the most significant byte lands in out[0]; the caller
// guarantees eight writable bytes.
void store_be64(uint8_t* out, uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

void checked_copy(uint8_t* out, size_t size, uint8_t const* bytes, size_t n) {
    if (size < n) throw copy_buffer_too_small();
    std::memcpy(out, bytes, n);
}

}  // namespace

void keyN8(double value, uint8_t* out, size_t size) {
    // Checked up front because store_be64 writes straight into out.
    if (size < 8) throw copy_buffer_too_small();
    if (value == 0.0) value = 0.0;  // -0.0 sorts with 0.0
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // Non-negatives gain the top bit and so sort above negatives, whose bits are all inverted so
    // that a larger magnitude sorts lower: 1.0 starts BF F0, -1.0 starts 40 0F.
    bits = (bits >> 63) == 0 ? bits ^ (uint64_t{1} << 63) : ~bits;
    store_be64(out, bits);
}

void keyY8(money_type_st const& value, uint8_t* out, size_t size) {
    uint64_t count = static_cast<uint64_t>(wide96_to_int64(value)) ^ (uint64_t{1} << 63);
    // Built locally, so out stays untouched when checked_copy throws.
    uint8_t bytes[8];
    store_be64(bytes, count);
    checked_copy(out, size, bytes, 8);
}

void keyI4(integer_type_st const& value, uint8_t* out, size_t size) {
    // -1 becomes 7F FF FF FF and 0 becomes 80 00 00 00, keeping signed order under memcmp.
    uint32_t low = static_cast<uint32_t>(value.value) ^ 0x80000000u;
    uint8_t bytes[4] = {static_cast<uint8_t>(low >> 24), static_cast<uint8_t>(low >> 16),
                        static_cast<uint8_t>(low >> 8), static_cast<uint8_t>(low)};
    checked_copy(out, size, bytes, 4);
}

}  // namespace tarvokit
