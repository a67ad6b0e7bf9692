// Fuzzing entry of the character sets: the first two bytes pick the text's
// character set and a second one, the third where the needle is cut from
// the text; the rest is the text. It is verified, stepped both ways, sized
// and converted (every size must agree with what the conversion writes),
// cased, trimmed, searched, replaced and joined.
#include <algorithm>
#include <cstring>
#include <string>

#include "entries.h"
#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/string.h"

namespace tarvokit::fuzz {
namespace {

Charset const* charset_at(uint8_t selector) {
    static char const* const names[] = {
        "utf-8",   "utf-16le",     "utf-32le", "utf-7",      "windows-1252",
        "ibm-950", "iso-8859-2",   "utf-16be", "utf-32be",   "binary",
        "ibm-37",  "utf-8-bom",
    };
    constexpr size_t count = sizeof names / sizeof names[0];
    Charset const* cs = get_charset_by_name(names[selector % count]);
    return cs != nullptr ? cs : Charset::utf8;
}

// Forwards and backwards over the whole text: both walks end where they
// must, and length() counts the forward steps.
void walk(String const& s) {
    Charset const* cs = s.get_charset();
    size_t steps = 0;
    for (char const* p = s.read(); p < s.end(); ++steps) {
        char const* before = p;
        cs->next(&p, s.end());
        fuzz_check(p > before && p <= s.end(), "next steps forwards inside the text");
    }
    fuzz_check(steps == s.length(), "length() counts the steps of next()");
    size_t back = 0;
    for (char const* p = s.end(); p > s.read() && back <= s.size(); ++back) {
        char const* before = p;
        cs->prev(&p, s.read());
        fuzz_check(p < before && p >= s.read(), "prev steps backwards inside the text");
    }
    size_t valid_bytes = 0, valid_chars = 0, invalid = 0, first_invalid = 0;
    cs->verify(s.read(), s.size(), &valid_bytes, &valid_chars, &invalid, &first_invalid);
    fuzz_check(valid_bytes <= s.size(), "verify counts no more bytes than there are");
}

// calculate() and convert() must agree, in both recovery modes.
void convert_both_ways(String const& s, Charset const* target) {
    for (CstranRecovery rec : {CstranSubstitute, CstranStop}) {
        size_t size = 0;
        int sized = s.get_charset()->calculate(s.read(), s.end(), target, &size, rec);
        if (sized != CstranDone) continue;
        std::string out(size + 8, '\0');
        char* dst = out.data();
        char const* src = s.read();
        int r = s.get_charset()->convert(&src, s.end(), &dst, out.data() + size, target, rec);
        fuzz_check(r == CstranDone, "a conversion fits the size calculate() gave");
        fuzz_check(static_cast<size_t>(dst - out.data()) == size, "convert writes the calculated size");
        try {
            String exact = s;
            exact.convert(target, ConExact | ConTerminate, rec);
            String estimated = s;
            estimated.convert(target, ConTerminate, rec);
            fuzz_check(exact.size() == estimated.size(), "exact and estimated conversions agree");
        } catch (cstran_chars_lost const&) {
        } catch (string_buffer_invalid_exception const&) {
            // Stop mode refuses what does not convert: documented outcomes.
        }
    }
    char small[7];
    for (size_t room : {size_t{4}, sizeof small}) {
        if (room >= target->get_row().min_bytes) s.strcpy(small, room, target, CstranSubstitute);
    }
}

void search_and_replace(String const& s, String const& needle, String const& other) {
    size_t pos = 0, begin = 0, end = 0;
    s.strstr(needle, &pos, &begin, &end, 0);
    String replaced = s.strtran(needle, other);
    String again = s.strtran(needle, other);
    fuzz_check(replaced.size() == again.size() &&
                   std::memcmp(replaced.read(), again.read(), replaced.size()) == 0,
               "strtran gives the same text every time");
    int index = 0;
    s.chrstr(U'a', &index, &begin, &end);
    s.christr(U'\x130', &index, &begin, &end);
    String piece = s.substr(1, 3);
    fuzz_check(piece.read() >= s.read() && piece.end() <= s.end(), "substr stays inside the text");
}

void trim_and_case(String const& s) {
    String t = s;
    t.alltrim();
    t.rtrim_endl();
    String u = s;
    u.ltrim_classic_space_or_tab();
    s.is_empty();
    String up = s.upper();
    String up_again = s.upper();
    fuzz_check(up.size() == up_again.size(), "upper() gives the same text every time");
    s.lower();
}

}  // namespace

void charsets(uint8_t const* data, size_t size) {
    if (size < 3) return;
    Charset const* cs = charset_at(data[0]);
    Charset const* other = charset_at(data[1]);
    char const* bytes = reinterpret_cast<char const*>(data + 3);
    size_t n = size - 3;
    String s = String::fromBytes(bytes, n, cs);
    size_t cut = n == 0 ? 0 : data[2] % (n + 1);
    String needle = String::fromBytes(bytes, std::min<size_t>(cut, 8), other);
    String replacement = String::fromBytes(bytes + cut, std::min<size_t>(n - cut, 6), cs);

    walk(s);
    convert_both_ways(s, other);
    search_and_replace(s, needle, replacement);
    trim_and_case(s);

    // Relabelling binary bytes keeps them as they are, partial units too.
    String relabelled = String::fromBytes(bytes, n, Charset::binary);
    relabelled.convert(cs, ConNone, CstranSubstitute);
    walk(relabelled);
    trim_and_case(relabelled);

    Concat joined(other);
    joined.append(s);
    joined.append(needle);
    joined.append(relabelled);
    try {
        joined.to_string(data[2] & 1);
        String a = s;
        a.add(needle);
    } catch (cstran_chars_lost const&) {
        // No character set holds all of them: a documented outcome.
    }
}

}  // namespace tarvokit::fuzz
