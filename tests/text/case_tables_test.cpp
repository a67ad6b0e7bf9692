// The byte tables of case mapping against the character walk they stand
// for: UPPER, LOWER and PROPER of every byte of every single-byte set, of
// the 256 bytes in one text and of random texts rich in spaces, letters and
// high bytes; UPPER and LOWER in a text's own buffer at every length around
// the ASCII blocks; PROPER of UTF-8 text that is all ASCII, which takes the
// ASCII table; and which sets have tables.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "text/string_case.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// The three mappings of `s` equal the walk's, bytes and set.
void expect_walked(String const& s, std::string const& what) {
    String u = s.upper(), l = s.lower(), p = proper_case(s);
    EXPECT_EQ(to_hex(u), to_hex(walk_each(s, upper_char))) << what << " upper";
    EXPECT_EQ(to_hex(l), to_hex(walk_each(s, lower_char))) << what << " lower";
    EXPECT_EQ(to_hex(p), to_hex(walk_proper(s))) << what << " proper";
    EXPECT_EQ(u.get_charset(), s.get_charset()) << what;
    EXPECT_EQ(p.get_charset(), s.get_charset()) << what;
}

// Random bytes of a one-byte set: runs of ASCII letters and spaces longer
// than eight bytes (the eight-byte path), high bytes, controls.
std::string random_bytes(std::mt19937& rng, size_t n) {
    static char const pool[] = "abcXYZ  \t\n";
    std::string s;
    while (s.size() < n) {
        switch (rng() % 4) {
        case 0:
            for (int i = 0, run = 1 + rng() % 12; i < run; ++i) s += pool[rng() % (sizeof pool - 1)];
            break;
        case 1: s += static_cast<char>(0x80 + rng() % 0x80); break;
        case 2: s += static_cast<char>(rng() % 0x20); break;
        default: s += static_cast<char>(rng() % 256); break;
        }
    }
    return s;
}

}  // namespace

TEST(CaseTables, EveryByteOfEverySingleByteSetMapsAsTheWalk) {
    int sets = 0;
    std::mt19937 rng(75);
    for (size_t csid = 1; csid < 64; ++csid) {
        Charset const* cs = GetCharsetByCSID(csid);
        if (cs == nullptr || byte_case_table(cs) == nullptr) continue;
        ++sets;
        std::string name = cs->get_row().name;
        char all[256];
        for (int b = 0; b < 256; ++b) {
            all[b] = static_cast<char>(b);
            expect_walked(String::fromBytes(all + b, 1, cs), name + " byte " + std::to_string(b));
        }
        expect_walked(String::fromBytes(all, 256, cs), name + " all bytes");
        for (int i = 0; i < 20; ++i) {
            std::string r = random_bytes(rng, 1 + rng() % 60);
            expect_walked(String::fromBytes(r.data(), r.size(), cs), name + " random " + std::to_string(i));
        }
        if (HasFailure()) return;  // one set's report is enough
    }
    // Every one-byte set the engine knows, binary aside: ascii, the ISO,
    // IBM, Windows and Mac code pages and the two DOS tables.
    EXPECT_EQ(sets, 42);
}

// Text that is all ASCII in any set that keeps ASCII bytes as they are
// (one-byte and multibyte sets alike) maps without a table, as the walk.
TEST(CaseTables, AsciiTextOfEverySetThatKeepsAsciiMapsAsTheWalk) {
    std::string ascii;
    for (int b = 0; b < 128; ++b) ascii += static_cast<char>(b);
    std::string const texts[] = {ascii, "customer_id", "ORDER Date", " a b\tC\nd  "};
    int sets = 0, multibyte = 0;
    for (size_t csid = 1; csid < 4096; ++csid) {
        Charset const* cs = GetCharsetByCSID(csid);
        if (cs == nullptr || !cs->keeps_ascii()) continue;
        ++sets;
        multibyte += cs->get_row().max_bytes > 1;
        for (std::string const& text : texts)
            expect_walked(String::fromBytes(text.data(), text.size(), cs), cs->get_row().name);
        if (HasFailure()) return;
    }
    EXPECT_GE(sets, 30);
    EXPECT_GE(multibyte, 2) << "UTF-8 and the multibyte code pages too";
}

TEST(CaseTables, OnlyOneByteSetsHaveTables) {
    for (char const* name : {"utf-8", "utf-16le", "utf-32le", "gsm", "windows-932", "utf-7", "binary"})
        EXPECT_EQ(byte_case_table(cs(name)), nullptr) << name;
    for (char const* name : {"ascii", "windows-1252", "windows-1253", "ibm-37", "kamenicky", "macintosh"})
        EXPECT_NE(byte_case_table(cs(name)), nullptr) << name;
    // The nocptrans twin shares its set's tables.
    Charset const* w = cs("windows-1252");
    EXPECT_EQ(byte_case_table(GetCharsetByCSID(w->get_row().csid | 0x10000)), byte_case_table(w));
}

// A character whose other case the set lacks keeps its own case, in the
// tables and in the walk, UPPER, LOWER and PROPER alike; a case partner
// elsewhere in the set is found.
TEST(CaseTables, MappingsOutsideTheSetKeepTheCharacter) {
    Charset const* w = cs("windows-1252");
    ByteCaseTable const* t = byte_case_table(w);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->upper[0xB5], 0xB5);  // µ: its capital, U+039C, is not in the set
    EXPECT_EQ(t->upper[0x83], 0x83);  // ƒ: its capital, U+0191, is not in the set
    EXPECT_EQ(t->title[0xB5], 0xB5);
    EXPECT_EQ(t->upper[0xFF], 0x9F);  // ÿ to Ÿ
    EXPECT_EQ(t->lower[0x8A], 0x9A);  // Š to š
    EXPECT_EQ(t->upper[0xDF], 0xDF);  // ß has no one-character capital
    EXPECT_EQ(t->upper[0x81], 0x81);  // U+0081, a control, stays
    struct Case {
        char const* set;
        char const* hex;
        char const* upper;
        char const* lower;
        char const* proper;
    };
    Case const cases[] = {
        {"windows-1252", "B5 61 FF 81 83", "B5 41 9F 81 83", "B5 61 FF 81 83", "B5 61 FF 81 83"},
        // ibm-437 has ë, ÿ and ä, but of their capitals only Ä.
        {"ibm-437", "89 98 84", "89 98 8E", "89 98 84", "89 98 84"},
        {"ibm-437", "20 98 89 8E", "20 98 89 8E", "20 98 89 84", "20 98 89 84"},
    };
    for (Case const& c : cases) {
        String s = bytes(c.hex, c.set);
        EXPECT_EQ(to_hex(s.upper()), c.upper) << c.set << " " << c.hex;
        EXPECT_EQ(to_hex(s.lower()), c.lower) << c.set << " " << c.hex;
        EXPECT_EQ(to_hex(proper_case(s)), c.proper) << c.set << " " << c.hex;
        EXPECT_EQ(to_hex(walk_each(s, upper_char)), c.upper) << c.set << " " << c.hex;
    }
    // A byte the set leaves undefined reads as U+FFFD, which it cannot hold.
    EXPECT_EQ(to_hex(bytes("E9 61", "ascii").upper()), "1A 41");
}

TEST(CaseTables, ProperOfAsciiUtf8MatchesTheUtf8Walk) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::string r = random_bytes(rng, 1 + rng() % 40);
        for (char& c : r) c = static_cast<char>(c & 0x7F);
        String s = String::fromBytes(r.data(), r.size(), Charset::utf8);
        EXPECT_EQ(to_hex(proper_case(s)), to_hex(walk_proper(s))) << i;
        EXPECT_EQ(proper_case(s).get_charset(), Charset::utf8);
    }
    EXPECT_EQ(utf8(proper_case(text("élan vital"))), "Élan Vital");
    EXPECT_EQ(utf8(proper_case(text("hello  wORLD\tagain"))), "Hello  World\tAgain");
}

// A text no other value holds is mapped in its own buffer; a shared one is
// copied first, and the other holder keeps its text.
TEST(CaseTables, OwnedTextMapsInItsOwnBuffer) {
    String owned = bytes("61 E9 20 62", "windows-1252");
    StringBuffer const* buffer = owned.buffer();
    String upper = map_case_owned(std::move(owned), true);
    EXPECT_EQ(upper.buffer(), buffer);
    EXPECT_EQ(to_hex(upper), "41 C9 20 42");

    String shared = bytes("61 E9", "windows-1252");
    String other = shared;
    String mapped = map_case_owned(std::move(shared), true);
    EXPECT_NE(mapped.buffer(), other.buffer());
    EXPECT_EQ(to_hex(mapped), "41 C9");
    EXPECT_EQ(to_hex(other), "61 E9");
    // UTF-8 is not mapped byte for byte: the copying path, same result.
    String utf = text("straße");
    EXPECT_EQ(utf8(map_case_owned(std::move(utf), true)), "STRAßE");
}

// UPPER and LOWER of ASCII text map in blocks of sixteen or eight bytes, the
// last block overlapping the one before, in place too; every length up to
// 40, all ASCII and with one high byte at the start, the middle or the end
// (or at a random place), gives what the walk gives, copied and in the
// text's own buffer. Among the high bytes, windows-1254's dotless i and
// dotted capital I map to ASCII letters, which an overlapping block then
// meets again in place.
TEST(CaseTables, EveryLengthMapsInItsOwnBufferAsTheWalk) {
    std::mt19937 rng(40);
    for (char const* name : {"windows-1252", "windows-1254", "ibm-437", "ibm-37", "ascii"}) {
        Charset const* set = cs(name);
        ASSERT_NE(byte_case_table(set), nullptr) << name;
        for (size_t n = 0; n <= 40; ++n) {
            for (int place = 0; place < 5; ++place) {
                std::string r;
                for (size_t k = 0; k < n; ++k) r += "aZ m?qY"[rng() % 7];
                size_t at = place == 1 ? 0 : place == 2 ? n / 2 : place == 3 ? n - 1 : rng() % (n + 1);
                if (place > 0 && at < n) r[at] = "\xFD\xDD\xE9\x80"[rng() % 4];
                String s = String::fromBytes(r.data(), r.size(), set);
                for (bool to_upper : {true, false}) {
                    std::string what = std::string(name) + " length " + std::to_string(n) + " place " +
                                       std::to_string(place) + (to_upper ? " upper" : " lower");
                    std::string want = to_hex(walk_each(s, to_upper ? upper_char : lower_char));
                    EXPECT_EQ(to_hex(to_upper ? s.upper() : s.lower()), want) << what;
                    String owned = String::fromBytes(r.data(), r.size(), set);
                    StringBuffer const* buffer = owned.buffer();
                    ASSERT_TRUE(map_case_in_place(owned, to_upper)) << what;
                    EXPECT_EQ(owned.buffer(), buffer) << what;
                    EXPECT_EQ(to_hex(owned), want) << what;
                }
            }
        }
    }
    // A text another value holds is left to the copying path.
    String shared = bytes("61 62", "windows-1252"), other = shared;
    EXPECT_FALSE(map_case_in_place(shared, true));
    EXPECT_EQ(to_hex(shared), "61 62");
}
