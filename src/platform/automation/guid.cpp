// GUID comparison, hashing and text forms.
#include "platform/automation/guid.h"

#include <cstdio>
#include <cstring>

namespace tarvokit::automation {

// Compares, hashes and converts 16-byte GUIDs. Equality and hashing both cover all four fields, so
// equal values get equal hashes, as an unordered map needs. Parsing accepts what formatting
// produces, and stores its result only after the whole text has been read.
Guid const iid_dispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

bool Guid::operator==(Guid const& other) const {
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof data4) == 0;
}

size_t GuidHash::operator()(Guid const& g) const {
    // The first three fields fill exactly 64 bits (32 + 16 + 16), so none overlaps another.
    uint64_t a = (uint64_t{g.data1} << 32) | (uint64_t{g.data2} << 16) | g.data3;
    uint64_t b;
    std::memcpy(&b, g.data4, sizeof b);
    return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ b);
}

std::string guid_to_text(Guid const& g) {
    // 38 characters and the terminator: 32 digits, four hyphens and two braces.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_hex(char const* p, int digits, uint64_t* out) {
    uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        int d = hex_digit(p[i]);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    *out = v;
    return true;
}
}  // namespace

bool guid_from_text(std::string const& text, Guid* out) {
    // The length is tested first, which makes the fixed indexes after it valid.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    char const* p = text.c_str();
    uint64_t v1, v2, v3, v4, v5;
    if (!read_hex(p + 1, 8, &v1) || !read_hex(p + 10, 4, &v2) || !read_hex(p + 15, 4, &v3) ||
        !read_hex(p + 20, 4, &v4) || !read_hex(p + 25, 12, &v5))
        return false;
    Guid g;
    g.data1 = static_cast<uint32_t>(v1);
    g.data2 = static_cast<uint16_t>(v2);
    g.data3 = static_cast<uint16_t>(v3);
    // The fourth group is two bytes in text order: "C000" gives 0xC0, then 0x00.
    g.data4[0] = static_cast<uint8_t>(v4 >> 8);
    g.data4[1] = static_cast<uint8_t>(v4);
    // The leftmost digits go first: i = 0 shifts by 40 bits, i = 5 by none, so a group ending in
    // "46" stores 0x46 last.
    for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(v5 >> (8 * (5 - i)));
    *out = g;
    return true;
}

}  // namespace tarvokit::automation
