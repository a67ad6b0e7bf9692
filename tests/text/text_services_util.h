// Helpers of the text-service tests: texts in a named character set, byte
// strings from hex, and hex of bytes.
#pragma once

#include <cstdio>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "support/hex.h"

namespace tarvokit::test {

inline Charset const* cs(char const* name) { return get_charset_by_name(name); }

// UTF-8 source text converted into the named character set.
inline String text(char const* utf8, char const* charset = "utf-8") {
    String s = String::fromBytes(utf8, Charset::utf8);
    s.convert(cs(charset), ConNone, CstranStop);
    return s;
}

inline String bytes(char const* hex, char const* charset) {
    std::string b = hex_bytes(hex);
    return String::fromBytes(b.data(), b.size(), charset ? cs(charset) : Charset::binary);
}

inline std::string str(String const& s) { return std::string(s.read(), s.size()); }

// The text as UTF-8, for readable expectations.
inline std::string utf8(String s) {
    s.convert(Charset::utf8, ConNone, CstranSubstitute);
    return str(s);
}

}  // namespace tarvokit::test
