// CRC-16, CRC-32 and CRC-32C against values computed outside the engine
// (tools/gen_checksum_cases.py), the long pattern at every alignment.
#include "builtins/checksum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tarvokit;

namespace {

struct Case {
    char const* bytes;
    size_t length;
    uint32_t seed16, seed32;
    uint32_t crc16, crc32, crc32c;
};

Case const cases[] = {
#include "checksum_cases.inc"
};

Case const kib_case = KIB_PATTERN_CASE;

std::vector<unsigned char> kib_pattern() {
    std::vector<unsigned char> v(1024);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>((i * 31 + 7) & 0xFF);
    return v;
}

TEST(Checksum, ShortTextsAndSeedsMatchTheReference) {
    for (Case const& c : cases) {
        EXPECT_EQ(crc16_ccitt(c.seed16, c.bytes, c.length), c.crc16) << c.length;
        EXPECT_EQ(crc32_ieee(c.seed32, c.bytes, c.length), c.crc32) << c.length;
        EXPECT_EQ(crc32c_castagnoli(c.seed32, c.bytes, c.length), c.crc32c) << c.length;
    }
}

// The slicing path must give the byte-by-byte result wherever the data
// starts relative to a word.
TEST(Checksum, LongDataAtEveryAlignment) {
    std::vector<unsigned char> pattern = kib_pattern();
    alignas(16) unsigned char buffer[1024 + 16];
    for (size_t offset = 0; offset < 8; ++offset) {
        std::memcpy(buffer + offset, pattern.data(), pattern.size());
        EXPECT_EQ(crc16_ccitt(0, buffer + offset, 1024), kib_case.crc16) << offset;
        EXPECT_EQ(crc32_ieee(0, buffer + offset, 1024), kib_case.crc32) << offset;
        EXPECT_EQ(crc32c_castagnoli(0, buffer + offset, 1024), kib_case.crc32c) << offset;
        // Every length near the word boundaries of the head and the tail.
        for (size_t length : {4u, 5u, 7u, 8u, 11u, 12u, 13u, 19u, 1023u}) {
            uint32_t whole = crc32c_castagnoli(0, buffer + offset, length);
            uint32_t first = crc32c_castagnoli(0, buffer + offset, length / 2);
            EXPECT_EQ(crc32c_castagnoli(first, buffer + offset + length / 2, length - length / 2),
                      whole)
                << offset << " " << length;
        }
    }
}

TEST(Checksum, Crc32ContinuesFromAPreviousResult) {
    std::vector<unsigned char> p = kib_pattern();
    uint32_t first = crc32_ieee(0, p.data(), 300);
    EXPECT_EQ(crc32_ieee(first, p.data() + 300, p.size() - 300), kib_case.crc32);
}

}  // namespace
