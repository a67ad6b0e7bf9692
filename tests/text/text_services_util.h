// Helpers of the text-service tests: texts in a named character set, byte
// strings from hex, and hex of bytes.
#pragma once

#include <cstdio>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"

namespace tarvokit::test {

// "C3 A9 41" -> the three bytes.
inline std::string from_hex(char const* hex) {
    std::string out;
    unsigned value;
    int used;
    while (std::sscanf(hex, " %2x%n", &value, &used) == 1) {
        out.push_back(static_cast<char>(value));
        hex += used;
    }
    return out;
}

inline std::string hex_of(char const* p, size_t n) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<unsigned char>(p[i]));
        out += buf;
    }
    return out;
}
inline std::string hex_of(String const& s) { return hex_of(s.read(), s.size()); }

inline Charset const* cs(char const* name) { return get_charset_by_name(name); }

// UTF-8 source text converted into the named character set.
inline String text(char const* utf8, char const* charset = "utf-8") {
    String s = String::fromBytes(utf8, Charset::utf8);
    s.convert(cs(charset), ConNone, CstranStop);
    return s;
}

inline String bytes(char const* hex, char const* charset) {
    std::string b = from_hex(hex);
    return String::fromBytes(b.data(), b.size(), charset ? cs(charset) : Charset::binary);
}

inline std::string str(String const& s) { return std::string(s.read(), s.size()); }

// The text as UTF-8, for readable expectations.
inline std::string utf8(String s) {
    s.convert(Charset::utf8, ConNone, CstranSubstitute);
    return str(s);
}

}  // namespace tarvokit::test
