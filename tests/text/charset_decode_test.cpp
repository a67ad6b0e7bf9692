// Decoding and verifying text in each kind of character set: next, verify,
// count_chars, prev, and the single-byte tables.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "text/charset_impl.h"
#include "charset_test_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Runs tables of hex bytes through character sets looked up by name and compares the result with
// expected steps, each pairing a character with the number of bytes it took. Forward decoding goes
// through check_decoding, validity counts through the verify wrapper, and the backward walk has
// its own loop, where the second number is an offset instead of a length. The later tests cover
// the edges: stepping outside the buffer, converters held per thread, and a converter that ICU
// cannot open. In the table loops a failing comparison is reported with its set or bytes and the
// remaining rows still run.
struct DecodeCase {
    char const* charset;
    char const* hex;
    std::vector<Step> steps;
};

// Stands in the expected steps for bytes that do not decode; the count beside it says how many
// bytes that one replacement used up.
constexpr char32_t R = 0xFFFD;

void check_decoding(std::vector<DecodeCase> const& cases) {
    for (DecodeCase const& c : cases) {
        std::string bytes = hex_bytes(c.hex);
        // Comparing whole vectors checks the characters, their lengths and the number of steps
        // together, so a decoder that resumes at the wrong byte fails even if its first character
        // is right.
        EXPECT_EQ(decode_all(by_name(c.charset), bytes), c.steps) << c.charset << ": " << c.hex;
    }
}

// first_invalid is a byte position counted from 1, with 0 meaning that nothing was invalid. In
// UTF-16LE, 41 00 00 DE 42 00 has its lone surrogate at byte offset 2, so the value is 3. The
// field invalid counts undecodable units, not bytes.
struct VerifyResult {
    size_t valid_bytes, valid_chars, invalid, first_invalid;
    bool operator==(VerifyResult const&) const = default;
};

VerifyResult verify(Charset const* cs, std::string const& bytes) {
    // Zeroed first, so the comparison reads no indeterminate value even when the input is empty.
    VerifyResult r{};
    cs->verify(bytes.data(), bytes.size(), &r.valid_bytes, &r.valid_chars, &r.invalid,
               &r.first_invalid);
    return r;
}

}  // namespace

// Ill-formed UTF-8 reads as one U+FFFD per maximal subpart.
TEST(CharsetDecode, Utf8MaximalSubparts) {
    // E2 82 41 gives one replacement of two bytes, because 82 may follow E2, and then 41 is read
    // afresh. E0 80 80 gives three, because the byte after E0 must be at least A0: E0 fails alone
    // and each 80 is a stray continuation byte. ED 9F BF and F4 8F BF BF sit just inside the
    // limits, the last code point before the surrogates and the last one of all.
    check_decoding({
        {"utf-8", "41 C3 A9 E2 82 AC F0 9F 98 80", {{0x41, 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}}},
        {"utf-8", "E2 82", {{R, 2}}},
        {"utf-8", "E2 82 41", {{R, 2}, {0x41, 1}}},
        {"utf-8", "E0 80 80", {{R, 1}, {R, 1}, {R, 1}}},
        {"utf-8", "E0 A0 80", {{0x800, 3}}},
        {"utf-8", "ED A0 80", {{R, 1}, {R, 1}, {R, 1}}},
        {"utf-8", "ED 9F BF", {{0xD7FF, 3}}},
        {"utf-8", "F4 90 80 80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        {"utf-8", "F4 8F BF BF", {{0x10FFFF, 4}}},
        {"utf-8", "F0 80 80 80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        {"utf-8", "F0 9F 98", {{R, 3}}},
        {"utf-8", "F0 9F 41", {{R, 2}, {0x41, 1}}},
        {"utf-8", "C0 AF", {{R, 1}, {R, 1}}},
        {"utf-8", "C1 BF C2 80", {{R, 1}, {R, 1}, {0x80, 2}}},
        {"utf-8", "80 BF F5 FF FE", {{R, 1}, {R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        {"utf-8", "C3 C3 A9", {{R, 1}, {0xE9, 2}}},
        {"utf-8-bom", "EF BB BF 41", {{0xFEFF, 3}, {0x41, 1}}},
    });
}

TEST(CharsetDecode, Utf16AndUtf32) {
    // The pair D83D DE00 combines as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A high surrogate
    // without its partner uses only its own two bytes, so the 41 00 after it still decodes, and a
    // leftover tail shorter than a unit becomes one replacement. UTF-32 passes 0x110000 through
    // unchanged when decoding, although verify counts the same unit as invalid.
    check_decoding({
        {"utf-16le", "3D D8 00 DE", {{0x1F600, 4}}},
        {"utf-16le", "3D D8 41 00", {{R, 2}, {0x41, 2}}},
        {"utf-16le", "41 00 3D D8", {{0x41, 2}, {R, 2}}},
        {"utf-16le", "00 DE 41 00", {{R, 2}, {0x41, 2}}},
        {"utf-16le", "41 00 42", {{0x41, 2}, {R, 1}}},
        {"utf-16le", "3D D8 00", {{R, 2}, {R, 1}}},
        {"utf-32le", "00 00 11 00", {{0x110000, 4}}},
        {"utf-32le", "00 F6 01 00 41 00 00", {{0x1F600, 4}, {R, 3}}},
        {"utf-16be", "D8 3D DE 00 00 41", {{0x1F600, 4}, {0x41, 2}}},
        {"utf-32be", "00 01 F6 00", {{0x1F600, 4}}},
        {"binary", "E9 00 FF", {{0xE9, 1}, {0, 1}, {0xFF, 1}}},
    });
}

// The single-byte tables, including the positions that differ from the
// usual mappings of their code pages.
TEST(CharsetDecode, SingleByteTables) {
    // In the ibm-437 and ibm-850 rows three control positions rotate: 1A reads as U+001C, 1C as
    // U+007F and 7F as U+001A. The Windows rows expect positions such as 81 to read as the control
    // character of the same value, not as a replacement.
    check_decoding({
        {"ascii", "41 7F 80 FF", {{0x41, 1}, {0x7F, 1}, {R, 1}, {R, 1}}},
        {"iso-8859-1", "41 80 E9 FF", {{0x41, 1}, {0x80, 1}, {0xE9, 1}, {0xFF, 1}}},
        {"ibm-437", "1A 1C 7F E6 82", {{0x1C, 1}, {0x7F, 1}, {0x1A, 1}, {0x3BC, 1}, {0xE9, 1}}},
        {"ibm-850", "1A 1C 7F E6 9D", {{0x1C, 1}, {0x7F, 1}, {0x1A, 1}, {0xB5, 1}, {0xD8, 1}}},
        {"kamenicky", "80 AD 41 82 1A", {{0x10C, 1}, {0xA7, 1}, {0x41, 1}, {0xE9, 1}, {0x1C, 1}}},
        {"mazovia", "86 A7 41 87", {{0x105, 1}, {0x17C, 1}, {0x41, 1}, {0xE7, 1}}},
        {"windows-1250", "81 83 88 90 98 8A", {{0x81, 1}, {0x83, 1}, {0x88, 1}, {0x90, 1}, {0x98, 1}, {0x160, 1}}},
        {"windows-1251", "98 C0 88", {{0x98, 1}, {0x410, 1}, {0x20AC, 1}}},
        {"windows-1252", "80 81 8D 8F 90 9D 9F", {{0x20AC, 1}, {0x81, 1}, {0x8D, 1}, {0x8F, 1}, {0x90, 1}, {0x9D, 1}, {0x178, 1}}},
    });
    // Only ascii leaves bytes undefined; the substitution byte maps to U+001A.
    struct Table {
        char const* name;
        char16_t const* map;
        // How many of the 256 entries hold U+FFFD. For ascii these are the 128 bytes from 80 to
        // FF.
        int undefined;
        // This is 7F in the four tables that send 1A to U+001C, and 1A in the others.
        unsigned char substitution;
    } const tables[] = {
        {"ascii", sbcs_map_ascii, 128, 0x1A},         {"iso-8859-1", sbcs_map_iso_8859_1, 0, 0x1A},
        {"ibm-437", sbcs_map_ibm_437, 0, 0x7F},       {"ibm-850", sbcs_map_ibm_850, 0, 0x7F},
        {"kamenicky", sbcs_map_kamenicky, 0, 0x7F},   {"mazovia", sbcs_map_mazovia, 0, 0x7F},
        {"windows-1250", sbcs_map_windows_1250, 0, 0x1A},
        {"windows-1251", sbcs_map_windows_1251, 0, 0x1A},
        {"windows-1252", sbcs_map_windows_1252, 0, 0x1A},
    };
    for (Table const& t : tables) {
        // The cast yields null unless the set is of the table-driven class, and the assertion then
        // ends the test before cs is dereferenced.
        auto const* cs = dynamic_cast<Manual_SBCSCharset const*>(by_name(t.name));
        ASSERT_NE(cs, nullptr) << t.name;
        // Compares addresses: the set has to use this very array, not a copy with equal contents.
        EXPECT_EQ(cs->byte_map(), t.map);
        int undefined = 0;
        // Each comparison adds 0 or 1, so the sum is the number of undefined entries.
        for (int b = 0; b < 256; ++b) undefined += t.map[b] == 0xFFFD;
        EXPECT_EQ(undefined, t.undefined) << t.name;
        EXPECT_EQ(t.map[t.substitution], 0x1A) << t.name;
    }
    // Kamenicky and mazovia differ from code page 437 in exactly their own positions.
    int kamenicky = 0, mazovia = 0;
    for (int b = 0; b < 256; ++b) {
        kamenicky += sbcs_map_kamenicky[b] != sbcs_map_ibm_437[b];
        mazovia += sbcs_map_mazovia[b] != sbcs_map_ibm_437[b];
    }
    EXPECT_EQ(kamenicky, 32);
    EXPECT_EQ(mazovia, 17);
}

TEST(CharsetDecode, IcuSetsDecodeThroughTheirConverters) {
    // 82 A0 is one two-byte character, while a lead byte 82 at the end of the input becomes a
    // one-byte replacement. ibm-37 is an EBCDIC set, so C1 is the letter A and 40 the space.
    check_decoding({
        {"iso-8859-2", "41 A1 B1", {{0x41, 1}, {0x104, 1}, {0x105, 1}}},
        {"windows-932", "82 A0 41", {{0x3042, 2}, {0x41, 1}}},
        // Undecodable bytes read as U+FFFD in every set, not as ICU's U+001A.
        {"windows-932", "FF 41 82", {{R, 1}, {0x41, 1}, {R, 1}}},
        {"ibm-37", "C1 40", {{0x41, 1}, {0x20, 1}}},
        {"x-mac-cyrillic", "80", {{0x410, 1}}},
    });
}

TEST(CharsetDecode, Verify) {
    // In the UTF-8 row 41 FF C3 A9 E2 82, the valid part is 41 and C3 A9, three bytes and two
    // characters. FF and the cut-off E2 82 count as one invalid unit each, and the first of them
    // is byte 2. In ascii, C3 and A9 count separately, since each byte is a unit.
    struct Case {
        char const* charset;
        char const* hex;
        VerifyResult expected;
    } const cases[] = {
        {"ascii", "41 C3 A9 42", {2, 2, 2, 2}},
        {"ascii", "", {0, 0, 0, 0}},
        {"binary", "FF 00 80", {3, 3, 0, 0}},
        {"windows-1252", "80 81 FF", {3, 3, 0, 0}},
        {"utf-8", "41 C3 A9 F0 9F 98 80", {7, 3, 0, 0}},
        {"utf-8", "41 FF C3 A9 E2 82", {3, 2, 2, 2}},
        {"utf-8", "EF BF BD", {0, 0, 1, 1}},  // an encoded U+FFFD counts as invalid
        {"utf-16le", "41 00 3D D8 00 DE", {6, 2, 0, 0}},
        {"utf-16le", "41 00 00 DE 42 00", {4, 2, 1, 3}},
        {"utf-32le", "41 00 00 00 00 00 11 00", {4, 1, 1, 5}},
        {"utf-16be", "00 41 D8 3D DE 00", {6, 2, 0, 0}},
        {"windows-932", "82 A0 41", {3, 2, 0, 0}},
        {"windows-932", "41 FF 82 A0", {3, 2, 1, 2}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(verify(by_name(c.charset), hex_bytes(c.hex)), c.expected) << c.charset << ": " << c.hex;
}

TEST(CharsetDecode, CountCharsAndPeek) {
    struct Case {
        char const* charset;
        char const* hex;
        // Undecodable units count as characters too: 41 C3 A9 FF gives 3, and the odd last byte of
        // 41 00 42 makes 2.
        size_t chars;
    } const cases[] = {
        {"utf-16le", "41 00 3D D8 00 DE 42 00", 3}, {"utf-32le", "41 00 00 00 00 00 11 00", 2},
        {"utf-8", "41 C3 A9 FF", 3},                {"utf-8", "", 0},
        {"windows-1252", "41 42 43", 3},            {"utf-16le", "41 00 42", 2},
    };
    for (Case const& c : cases) {
        std::string b = hex_bytes(c.hex);
        EXPECT_EQ(by_name(c.charset)->count_chars(b.data(), b.data() + b.size()), c.chars) << c.hex;
    }
    std::string b = hex_bytes("C3 A9 41");
    // The position is passed by value here, so peeking cannot move the caller's pointer; scan
    // takes its address and advances it past both bytes of C3 A9.
    EXPECT_EQ(Charset::utf8->peek_next(b.data(), b.data() + b.size()), 0xE9u);
    char const* p = b.data();
    EXPECT_TRUE(Charset::utf8->scan(&p, b.data() + b.size()));
    EXPECT_EQ(p, b.data() + 2);
    std::string bad = hex_bytes("FF");
    p = bad.data();
    EXPECT_FALSE(Charset::utf8->scan(&p, bad.data() + 1));
}

// Stepping back lands on the start of the previous character; invalid units
// are stepped over.
TEST(CharsetDecode, Prev) {
    struct Case {
        char const* charset;
        char const* hex;
        std::vector<Step> backwards;  // character and the offset where it starts
    } const cases[] = {
        {"utf-8", "41 C3 A9 F0 9F 98 80", {{0x1F600, 3}, {0xE9, 1}, {0x41, 0}}},
        {"utf-8", "41 FF", {{0x41, 0}}},
        {"utf-16le", "41 00 3D D8 00 DE", {{0x1F600, 2}, {0x41, 0}}},
        {"utf-16le", "00 D8 00 DC", {{0x10000, 0}}},
        {"utf-32le", "41 00 00 00 42 00 00 00", {{0x42, 4}, {0x41, 0}}},
        {"windows-1252", "41 80", {{0x20AC, 1}, {0x41, 0}}},
        // Fixed widths step back by arithmetic, invalid units included.
        {"ascii", "41 80", {{R, 1}, {0x41, 0}}},
        {"utf-32le", "41 00 00 00 42 00", {{R, 4}, {0x41, 0}}},
        // Other sets step over units that do not decode.
        {"utf-16le", "41 00 00 DC", {{0x41, 0}}},
        {"utf-16le", "41 00 42", {{0x41, 0}}},
    };
    // Each row begins with a decodable character, so a call that skips invalid units still finds
    // one to return. For 41 FF in UTF-8, a single call passes over FF and returns 41 at offset 0.
    for (Case const& c : cases) {
        Charset const* cs = by_name(c.charset);
        std::string b = hex_bytes(c.hex);
        char const* p = b.data() + b.size();
        std::vector<Step> got;
        // Ends only because each call moves p back, until it reaches the start of the buffer.
        while (p > b.data()) {
            char32_t ch = cs->prev(&p, b.data());
            // After the call p points at the character just returned, so the difference is its
            // starting offset.
            got.push_back({ch, static_cast<size_t>(p - b.data())});
        }
        EXPECT_EQ(got, c.backwards) << c.charset << ": " << c.hex;
    }
}

TEST(CharsetDecode, SteppingPastTheEndIsAnInternalError) {
    std::string b = "x";
    for (char const* name : {"binary", "ascii", "utf-8", "utf-16le", "utf-32le", "utf-16be"}) {
        Charset const* cs = by_name(name);
        char const* end = b.data() + b.size();
        // Neither call has anything to read, next at the end and prev at the start, so one byte of
        // text serves for the wider sets as well.
        char const* p = end;
        EXPECT_THROW(cs->next(&p, end), assert_failed_exception) << name;
        p = b.data();
        EXPECT_THROW(cs->prev(&p, b.data()), assert_failed_exception) << name;
    }
}

// Each thread converts with its own clone of the converter.
TEST(CharsetDecode, ThreadsCloneTheirOwnConverters) {
    auto const* cs = dynamic_cast<_ICUConverterCharset const*>(by_name("utf-16be"));
    ASSERT_NE(cs, nullptr);
    UConverter* mine = cs->get_thread_local_converter();
    // A second request on the same thread must return the cached converter, not another clone.
    EXPECT_EQ(cs->get_thread_local_converter(), mine);
    UConverter* theirs = nullptr;
    std::vector<Step> decoded;
    std::thread t([&] {
        theirs = cs->get_thread_local_converter();
        decoded = decode_all(cs, hex_bytes("D8 3D DE 00 00 41"));
    });
    // Joining comes before theirs and decoded are read: it makes the thread's writes visible and
    // keeps the captured locals alive while it runs.
    t.join();
    EXPECT_NE(theirs, nullptr);
    // The other thread has ended by now, so its pointer is only compared, not used.
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(decoded, (std::vector<Step>{{0x1F600, 4}, {0x41, 2}}));
}

// A set whose ICU converter cannot be opened still exists; using it is an
// internal error.
TEST(CharsetDecode, MissingConverterFailsOnUse) {
    // A copy of the row, so the bad converter name below does not alter the registered set.
    charset_st row = by_name("iso-8859-2")->get_row();
    row.icu_name = "no-such-converter";
    // Construction has to succeed; the failure shows up only in the calls that need the converter,
    // and each of those is tried separately.
    _ICUConverterCharset broken(row, false);
    std::string b = "ab";
    char const* p = b.data();
    EXPECT_THROW(broken.next(&p, b.data() + 2), assert_failed_exception);
    EXPECT_THROW(broken.get_thread_local_converter(), assert_failed_exception);
    size_t vb = 0, vc = 0, inv = 0, first = 0;
    EXPECT_THROW(broken.verify(b.data(), 2, &vb, &vc, &inv, &first), assert_failed_exception);
    char16_t units[4];
    char16_t* u = units;
    p = b.data();
    EXPECT_THROW(broken.out(&p, b.data() + 2, &u, units + 4), assert_failed_exception);
}
