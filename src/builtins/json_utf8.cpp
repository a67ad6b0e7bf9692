// UTF-8 checks of the JSON reader and writer: JSON text in and out is
// always valid UTF-8, with U+FFFD for each invalid unit (the unit that
// utf8_step passes as one step).
#include <cstddef>
#include <string>

#include "builtins/json.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

// Bytes of the sequence a lead byte starts; 0 for a byte that leads none.
int utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The end of the valid sequence at p, or null when it is an invalid unit;
// *unit_end receives the end of the unit either way.
char const* valid_sequence(char const* p, char const* end, char const** unit_end) {
    char const* q = utf8_step(p, end);
    *unit_end = q;
    return q - p == utf8_length(static_cast<unsigned char>(*p)) ? q : nullptr;
}

}  // namespace

char const* json_first_invalid_utf8(char const* p, char const* end) {
    auto continuation = [](char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; };
    // After a block that could not be taken whole, the next sixteen bytes
    // or so go sequence by sequence before another block is tried.
    char const* next_block = p;
    while (p < end) {
        size_t bytes;
        if (p >= next_block) {
            while (end - p >= 16 && utf8_block(p, &bytes) != 0) p += bytes;
            if (p == end) break;
            next_block = p + 16;
        }
        unsigned lead = static_cast<unsigned char>(*p);
        ptrdiff_t left = end - p;
        if (lead < 0x80) {
            ++p;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !continuation(p[1])) return p;
            p += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (left < 3 || !utf8_second_byte_ok(lead, static_cast<unsigned char>(p[1])) ||
                !continuation(p[2]))
                return p;
            p += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            if (left < 4 || !utf8_second_byte_ok(lead, static_cast<unsigned char>(p[1])) ||
                !continuation(p[2]) || !continuation(p[3]))
                return p;
            p += 4;
        } else {
            return p;
        }
    }
    return end;
}

void json_append_valid_utf8(char const* p, char const* end, std::string* out) {
    while (p < end) {
        char const* bad = json_first_invalid_utf8(p, end);
        out->append(p, bad);
        if (bad == end) return;
        char const* unit_end;
        valid_sequence(bad, end, &unit_end);
        out->append("\xEF\xBF\xBD");
        p = unit_end;
    }
}

}  // namespace tarvokit
