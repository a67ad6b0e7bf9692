// Small helpers shared by the character-set tests: byte strings from hex,
// decoding a whole range, and looking sets up by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "support/hex.h"

namespace tarvokit::test {

// Every character of the range, with the byte length of each step.
struct Step {
    char32_t c;
    size_t bytes;
    bool operator==(Step const&) const = default;
};
inline std::vector<Step> decode_all(Charset const* cs, std::string const& bytes) {
    std::vector<Step> steps;
    char const* p = bytes.data();
    char const* end = p + bytes.size();
    while (p < end) {
        char const* before = p;
        char32_t c = cs->next(&p, end);
        steps.push_back({c, static_cast<size_t>(p - before)});
    }
    return steps;
}

inline void PrintTo(Step const& s, std::ostream* os) {
    *os << "U+" << std::hex << static_cast<unsigned>(s.c) << "/" << std::dec << s.bytes;
}

inline Charset const* by_name(char const* name) {
    Charset const* cs = get_charset_by_name(name);
    EXPECT_NE(cs, nullptr) << name;
    return cs;
}

}  // namespace tarvokit::test
