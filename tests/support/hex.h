// Byte strings written as hex in test tables, and hex of bytes for messages.
#pragma once

#include <cstdio>
#include <string>

#include "tarvokit/string.h"

namespace tarvokit::test {

// "C3 A9 41" -> the three bytes.
inline std::string hex_bytes(char const* hex) {
    std::string out;
    unsigned value;
    int used;
    while (std::sscanf(hex, " %2x%n", &value, &used) == 1) {
        out.push_back(static_cast<char>(value));
        hex += used;
    }
    return out;
}

inline std::string to_hex(char const* p, size_t n) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<unsigned char>(p[i]));
        out += buf;
    }
    return out;
}
inline std::string to_hex(std::string const& s) { return to_hex(s.data(), s.size()); }
inline std::string to_hex(String const& s) { return to_hex(s.read(), s.size()); }

}  // namespace tarvokit::test
