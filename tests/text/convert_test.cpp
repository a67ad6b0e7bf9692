// Conversion between character sets: the UTF-16 steps (out, in), the
// chunked calculate and convert, String::convert with its flags, strcpy and
// the conversions to standard strings and paths.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "tarvokit/string_path.h"
#include "charset_test_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

String text(char const* charset, std::string const& bytes) {
    return String::fromBytes(bytes.data(), bytes.size(), by_name(charset));
}

std::string bytes_of(String const& s) { return std::string(s.read(), s.size()); }

std::string repeat(std::string const& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace

// In substitute mode every target writes its own substitution; in stop mode
// the same characters fail the conversion.
TEST(Convert, BetweenCharacterSets) {
    struct Case {
        char const* from;
        char const* hex;
        char const* to;
        char const* substituted;  // result in substitute mode
        bool stops;               // stop mode fails
    } const cases[] = {
        {"utf-8", "C3 A9", "windows-1252", "E9", false},
        {"windows-1252", "E9", "utf-8", "C3 A9", false},
        {"utf-8", "E2 82 AC 78", "iso-8859-1", "1A 78", true},
        {"utf-8", "E2 82 AC", "windows-1252", "80", false},
        {"utf-8", "C4 80", "windows-1252", "1A", true},
        {"utf-8", "C4 80", "ibm-437", "7F", true},
        {"utf-8", "1A", "ibm-437", "7F", false},
        {"ibm-437", "1A 7F", "utf-8", "1C 1A", false},
        {"utf-8", "C4 8C", "kamenicky", "80", false},
        {"utf-8", "C4 85", "mazovia", "86", false},
        {"utf-8", "F0 9F 98 80", "utf-16le", "3D D8 00 DE", false},
        {"utf-8", "F0 9F 98 80", "utf-32be", "00 01 F6 00", false},
        {"utf-16le", "3D D8 00 DE", "utf-8", "F0 9F 98 80", false},
        {"utf-32le", "00 F6 01 00", "utf-16be", "D8 3D DE 00", false},
        {"utf-8", "E3 81 82", "windows-932", "82 A0", false},
        {"utf-8", "41", "ibm-37", "C1", false},
        {"utf-8", "E3 81 82", "iso-8859-2", "1A", true},
        {"utf-8", "F0 9F 98 80", "windows-1252", "1A 1A", true},  // one unit at a time
        {"utf-8", "FF 41", "utf-16le", "FD FF 41 00", false},       // invalid input passes as U+FFFD
        {"utf-8", "FF", "windows-1252", "1A", true},
        // Conversion reads ill-formed UTF-8 by maximal subparts, as next() does.
        {"utf-8", "E0 80 80 E2 82", "utf-16le", "FD FF FD FF FD FF FD FF", false},
        {"utf-8", "ED A0 80 41", "utf-16le", "FD FF FD FF FD FF 41 00", false},
        {"utf-16le", "00 DC", "utf-8", "EF BF BD", false},
        {"ascii", "80", "utf-8", "EF BF BD", false},
        {"utf-8", "C3 A9", "utf-7", "2B 41 4F 6B 2D", false},
        {"utf-7", "2B 41 4F 6B 2D", "utf-8", "C3 A9", false},
        {"utf-8", "", "utf-16le", "", false},
        // The estimate (3 / 2 * 4 bytes) is short by a whole character.
        {"utf-16le", "41 00 42", "utf-32le", "41 00 00 00 FD FF 00 00", false},
    };
    for (Case const& c : cases) {
        std::string what = std::string(c.from) + " -> " + c.to + ": " + c.hex;
        String s = text(c.from, hex_bytes(c.hex));
        String sub = s;
        sub.convert(by_name(c.to), ConNone, CstranSubstitute);
        EXPECT_EQ(to_hex(sub), c.substituted) << what;
        EXPECT_EQ(sub.get_charset(), by_name(c.to)) << what;

        String stop = s;
        if (c.stops) {
            EXPECT_THROW(stop.convert(by_name(c.to), ConNone, CstranStop), cstran_chars_lost) << what;
            EXPECT_EQ(stop.buffer(), s.buffer()) << what;
            EXPECT_EQ(stop.read(), s.read()) << what;
            EXPECT_EQ(stop.get_charset(), s.get_charset()) << what;
        } else {
            EXPECT_NO_THROW(stop.convert(by_name(c.to), ConNone, CstranStop)) << what;
            EXPECT_EQ(to_hex(stop), c.substituted) << what;
        }

        size_t exact = 0;
        int r = s.get_charset()->calculate(s.read(), s.end(), by_name(c.to), &exact,
                                           CstranSubstitute);
        EXPECT_EQ(r, 0) << what;
        EXPECT_EQ(exact, sub.size()) << what;
    }
}

// Every set round-trips text it can hold, in both forms of its row.
TEST(Convert, RoundTripThroughEveryCharacterSet) {
    String source("Az09 !~");
    for (uint64_t csid = 1; csid <= 63; ++csid) {
        if (csid == 2) continue;  // binary relabels instead
        for (size_t key : {csid, csid | 0x10000}) {
            Charset const* cs = GetCharsetByCSID(key);
            ASSERT_NE(cs, nullptr);
            String there = source;
            there.convert(cs, ConNone, CstranStop);
            EXPECT_EQ(there.get_charset(), cs);
            size_t vb = 0, vc = 0, inv = 0, first = 0;
            cs->verify(there.read(), there.size(), &vb, &vc, &inv, &first);
            EXPECT_EQ(inv, 0u) << cs->get_row().name;
            // utf-7 steps over the "-" that closes a base64 run as one more unit.
            size_t closing = csid == 35 ? 1 : 0;
            EXPECT_EQ(cs->count_chars(there.read(), there.end()), 7u + closing) << cs->get_row().name;
            String back = there;
            back.convert(Charset::utf8, ConNone, CstranStop);
            EXPECT_EQ(bytes_of(back), "Az09 !~") << cs->get_row().name;
        }
    }
}

// Text in each of the 63 sets (both forms of each row) is shared, sliced,
// copied on write, and converted in both modes: a character the set cannot
// hold is substituted, or stops the conversion and leaves the text as it was.
TEST(Convert, EveryCharacterSetSharesSlicesAndSubstitutes) {
    String plain("Az");
    String hard("A\xF0\x9F\x98\x80z");  // U+1F600 is in no code page here
    for (uint64_t csid = 1; csid <= 63; ++csid) {
        for (size_t key : {csid, csid | 0x10000}) {
            Charset const* cs = GetCharsetByCSID(key);
            char const* name = cs->get_row().name;
            String s = plain;
            s.convert(cs, ConNone, CstranStop);

            String copy = s;
            EXPECT_EQ(copy.buffer(), s.buffer()) << name;
            char const* second = s.read();
            cs->next(&second, s.end());
            String first(s, s.read(), second);
            EXPECT_EQ(first.buffer(), s.buffer()) << name;
            EXPECT_EQ(cs->count_chars(first.read(), first.end()), 1u) << name;
            EXPECT_EQ(first.u8str(), "A") << name;
            copy.write();
            EXPECT_NE(copy.buffer(), s.buffer()) << name;
            EXPECT_EQ(bytes_of(copy), bytes_of(s)) << name;

            String stop = hard;
            String sub = hard;
            sub.convert(cs, ConNone, CstranSubstitute);
            EXPECT_EQ(sub.get_charset(), cs) << name;
            std::string back = sub.u8str();
            if (cs->get_row().unicode || csid == 2) {
                EXPECT_NO_THROW(stop.convert(cs, ConNone, CstranStop)) << name;
                if (csid != 2) {
                    EXPECT_EQ(back, bytes_of(hard)) << name;
                }
            } else {
                EXPECT_THROW(stop.convert(cs, ConNone, CstranStop), cstran_chars_lost) << name;
                EXPECT_EQ(stop.read(), hard.read()) << name;
                EXPECT_EQ(stop.size(), hard.size()) << name;
                EXPECT_EQ(stop.get_charset(), Charset::utf8) << name;
                EXPECT_EQ(back.front(), 'A') << name;
                EXPECT_EQ(back.back(), 'z') << name;
                EXPECT_EQ(back.find("\xF0\x9F\x98\x80"), std::string::npos) << name;
            }
        }
    }
}

// 3,000 characters outside the BMP put a surrogate pair across the boundary
// of the 2048-unit chunk; the text survives both ways, and the sizes agree.
TEST(Convert, SurrogatePairsAcrossTheChunkBoundary) {
    for (std::string prefix : {"", "a"}) {
        std::string utf8 = prefix + repeat("\xF0\x9F\x98\x80", 3000);
        String s = String::fromBytes(utf8.data(), utf8.size(), Charset::utf8);
        for (char const* name : {"utf-16le", "utf-16be", "utf-32le", "utf-8-bom", "utf-7"}) {
            Charset const* cs = by_name(name);
            String there = s;
            there.convert(cs, ConNone, CstranStop);
            size_t exact = 0;
            EXPECT_EQ(Charset::utf8->calculate(s.read(), s.end(), cs, &exact, CstranStop), 0);
            EXPECT_EQ(exact, there.size()) << name;
            size_t closing = name == std::string("utf-7") ? 1 : 0;
            EXPECT_EQ(cs->count_chars(there.read(), there.end()), 3000 + prefix.size() + closing)
                << name;
            String back = there;
            back.convert(Charset::utf8, ConNone, CstranStop);
            EXPECT_TRUE(bytes_of(back) == utf8) << name << " prefix " << prefix.size();
        }
    }
    // A single-byte target sees each half once: two substitutions per character.
    std::string utf8 = "a" + repeat("\xF0\x9F\x98\x80", 3000);
    String s = String::fromBytes(utf8.data(), utf8.size(), Charset::utf8);
    s.convert(by_name("windows-1252"), ConNone, CstranSubstitute);
    EXPECT_EQ(bytes_of(s), "a" + std::string(6000, '\x1A'));
}

TEST(Convert, CalculateSizes) {
    std::string ascii(10000, 'x');
    struct Case {
        char const* to;
        size_t size;
    } const cases[] = {{"utf-16le", 20000}, {"utf-32le", 40000}, {"utf-8", 10000},
                       {"windows-1252", 10000}, {"utf-16be", 20000}, {"binary", 10000}};
    for (Case const& c : cases) {
        size_t n = 0;
        Charset const* from = c.to == std::string("binary") ? Charset::binary : Charset::ascii;
        EXPECT_EQ(from->calculate(ascii.data(), ascii.data() + ascii.size(), by_name(c.to), &n,
                                  CstranStop), 0);
        EXPECT_EQ(n, c.size) << c.to;
    }
    std::string euro = repeat("\xE2\x82\xAC", 5000);
    size_t n = 0;
    EXPECT_EQ(Charset::utf8->calculate(euro.data(), euro.data() + euro.size(),
                                       by_name("iso-8859-2"), &n, CstranStop), 1);
    EXPECT_EQ(Charset::utf8->calculate(euro.data(), euro.data() + euro.size(),
                                       by_name("iso-8859-2"), &n, CstranSubstitute), 0);
    EXPECT_EQ(n, 5000u);
}

// A destination that is too small is reported, never passed off as success,
// whichever encoder writes it.
TEST(Convert, ShortDestinationIsReported) {
    std::string src = "abcdef";
    for (char const* name : {"windows-1252", "utf-16le", "utf-16be", "utf-7", "binary"}) {
        Charset const* from = name == std::string("binary") ? Charset::binary : Charset::utf8;
        char out[5];
        char* d = out;
        char const* s = src.data();
        int r = from->convert(&s, src.data() + src.size(), &d, out + 5, by_name(name), CstranStop);
        EXPECT_EQ(r, -1) << name;
        EXPECT_LE(d, out + 5);
    }
    // The full chunk fits exactly: success.
    char out[6];
    EXPECT_EQ(Charset::utf8->convert(src.data(), src.data() + 6, out, out + 6,
                                     by_name("utf-16be"), CstranStop), -1);
    EXPECT_EQ(Charset::utf8->convert(src.data(), src.data() + 3, out, out + 6,
                                     by_name("utf-16be"), CstranStop), 0);
    EXPECT_EQ(std::string(out, 6), std::string("\0a\0b\0c", 6));
}

// The estimate of utf-7's size (one byte per character) is too small for
// most text; the conversion then sizes exactly instead of cutting the text.
TEST(Convert, Utf7IsSizedExactly) {
    String s("\xC3\xA9t\xC3\xA9 + \xE2\x82\xAC \xF0\x9F\x98\x80");
    String seven = s;
    seven.convert(by_name("utf-7"), ConTerminate, CstranStop);
    EXPECT_GT(seven.size(), s.size());
    EXPECT_EQ(seven.read()[seven.size()], 0);
    String back = seven;
    back.convert(Charset::utf8, ConNone, CstranStop);
    EXPECT_EQ(bytes_of(back), bytes_of(s));
}

TEST(StringConvert, RelabelFromBinary) {
    // Valid bytes are relabelled without copying.
    String s = text("binary", hex_bytes("48 C3 A9"));
    StringBuffer const* buffer = s.buffer();
    s.convert(Charset::utf8, ConNone, CstranStop);
    EXPECT_EQ(s.get_charset(), Charset::utf8);
    EXPECT_EQ(s.buffer(), buffer);

    // Invalid bytes: stop mode throws with the position and changes nothing,
    // substitute mode relabels them as they are.
    String bad = text("binary", hex_bytes("41 FF 41"));
    try {
        bad.convert(Charset::utf8, ConNone, CstranStop);
        ADD_FAILURE() << "expected string_buffer_invalid_exception";
    } catch (string_buffer_invalid_exception const& e) {
        EXPECT_EQ(e.position, 2u);
    }
    EXPECT_EQ(bad.get_charset(), Charset::binary);
    bad.convert(Charset::utf8, ConNone, CstranSubstitute);
    EXPECT_EQ(bad.get_charset(), Charset::utf8);
    EXPECT_EQ(to_hex(bad), "41 FF 41");

    String first = text("binary", hex_bytes("FF 41"));
    try {
        first.convert(Charset::utf8, ConNone, CstranStop);
        ADD_FAILURE() << "expected string_buffer_invalid_exception";
    } catch (string_buffer_invalid_exception const& e) {
        EXPECT_EQ(e.position, 1u);
    }

    // Relabelling to binary never touches the bytes, even invalid ones.
    String u = text("utf-8", hex_bytes("FF C3"));
    u.convert(Charset::binary, ConNone, CstranStop);
    EXPECT_EQ(u.get_charset(), Charset::binary);
    EXPECT_EQ(to_hex(u), "FF C3");
}

// A byte-order mark is dropped when binary bytes are relabelled with the set
// that has it, and only when more text follows it.
TEST(StringConvert, ByteOrderMarks) {
    struct Case {
        char const* hex;
        char const* to;
        char const* result;
    } const cases[] = {
        {"EF BB BF 41", "utf-8-bom", "41"},
        {"EF BB BF", "utf-8-bom", "EF BB BF"},
        {"EF BB BF 41", "utf-8", "EF BB BF 41"},
        {"FF FE 41 00", "utf-16le-bom", "41 00"},
        {"FE FF 00 41", "utf-16be-bom", "00 41"},
        {"FF FE 00 00 41 00 00 00", "utf-32le-bom", "41 00 00 00"},
        {"00 00 FE FF 00 00 00 41", "utf-32be-bom", "00 00 00 41"},
        {"FF FE 41 00", "utf-16be-bom", "FF FE 41 00"},
    };
    for (Case const& c : cases) {
        String s = text("binary", hex_bytes(c.hex));
        s.convert(by_name(c.to), ConNone, CstranSubstitute);
        EXPECT_EQ(to_hex(s), c.result) << c.hex << " -> " << c.to;
        EXPECT_EQ(s.get_charset(), by_name(c.to));
    }
    // Dropping the mark and terminating at once.
    String whole = text("binary", hex_bytes("EF BB BF 41 42 43"));
    String view(whole, whole.read(), whole.read() + 5);
    view.convert(by_name("utf-8-bom"), ConTerminate, CstranStop);
    EXPECT_EQ(to_hex(view), "41 42");
    EXPECT_EQ(view.read()[2], 0);
    EXPECT_EQ(to_hex(whole), "EF BB BF 41 42 43");
    EXPECT_EQ(whole.get_charset(), Charset::binary);

    // Converting text (not relabelling) writes no mark.
    String s("A");
    s.convert(by_name("utf-16le-bom"), ConNone, CstranStop);
    EXPECT_EQ(to_hex(s), "41 00");
}

TEST(StringConvert, TerminateAndUnshare) {
    // A view followed by a non-zero byte gets a private, terminated copy.
    String whole = String::fromBytes("abcdef", Charset::utf8);
    String view(whole, whole.read(), whole.read() + 3);
    view.convert(Charset::utf8, ConTerminate, CstranStop);
    EXPECT_NE(view.buffer(), whole.buffer());
    EXPECT_EQ(bytes_of(view), "abc");
    EXPECT_EQ(view.read()[3], 0);

    // Already terminated: nothing is copied.
    String again = view;
    again.convert(Charset::utf8, ConTerminate, CstranStop);
    EXPECT_EQ(again.buffer(), view.buffer());

    // A view of the shared empty buffer gets min_bytes zeros of its own.
    for (char const* name : {"utf-8", "utf-16le", "utf-32le"}) {
        String empty(size_t{0}, by_name(name));
        StringBuffer const* shared = empty.buffer();
        empty.convert(by_name(name), ConTerminate, CstranStop);
        EXPECT_NE(empty.buffer(), shared) << name;
        EXPECT_EQ(empty.size(), 0u);
        size_t zeros = by_name(name)->get_row().min_bytes;
        EXPECT_EQ(empty.buffer()->capacity, zeros) << name;
        EXPECT_EQ(std::memcmp(empty.read(), "\0\0\0\0", zeros), 0);
    }

    // Terminating while converting leaves the target's width of zeros.
    String wide("ab");
    wide.convert(Charset::utf32le, ConTerminate, CstranStop);
    EXPECT_EQ(wide.size(), 8u);
    EXPECT_EQ(std::memcmp(wide.end(), "\0\0\0\0", 4), 0);

    // Relabelling with terminate copies only when the zeros are missing.
    String bin = text("binary", "xyz");
    bin.convert(Charset::utf16le, ConTerminate, CstranSubstitute);
    EXPECT_EQ(bin.get_charset(), Charset::utf16le);
    EXPECT_EQ(bin.size(), 3u);
    EXPECT_EQ(std::memcmp(bin.end(), "\0\0", 2), 0);

    // Unshare on a shared buffer makes it private; on a private one it does nothing.
    String a = String::fromBytes("hello", Charset::utf8);
    String b = a;
    b.convert(Charset::utf8, ConUnshare, CstranStop);
    EXPECT_NE(b.buffer(), a.buffer());
    EXPECT_EQ(bytes_of(b), "hello");
    StringBuffer const* own = b.buffer();
    b.convert(Charset::utf8, ConUnshare, CstranStop);
    EXPECT_EQ(b.buffer(), own);

    // Exact sizing: the buffer holds the text and the terminator, nothing more.
    String e("\xC3\xA9\xC3\xA9");
    e.convert(Charset::utf16le, ConExact | ConTerminate, CstranStop);
    EXPECT_EQ(e.size(), 4u);
    EXPECT_EQ(e.buffer()->capacity, 6u);
}

// Same-set conversion passes every character through UTF-16.
TEST(StringConvert, SameSetReencodesInvalidUnits) {
    String s = text("utf-8", hex_bytes("41 FF"));
    s.convert(Charset::utf8, ConUnshare | ConTerminate, CstranStop);
    EXPECT_EQ(to_hex(s), "41 EF BF BD");
    String a = text("ascii", hex_bytes("41 80"));
    String b = a;
    EXPECT_THROW(b.convert(Charset::ascii, ConTerminate, CstranStop), cstran_chars_lost);
    EXPECT_EQ(b.buffer(), a.buffer());
    b.convert(Charset::ascii, ConTerminate, CstranSubstitute);
    EXPECT_EQ(to_hex(b), "41 1A");
}

TEST(StringConvert, Strcpy) {
    struct Case {
        char const* from;
        char const* text;
        char const* to;
        size_t size;
        char const* written;  // hex, terminator included
        int result;
    } const cases[] = {
        {"utf-8", "abc", "ascii", 3, "61 62 00", -1},
        {"utf-8", "abc", "ascii", 4, "61 62 63 00", 0},
        {"utf-8", "ab", "utf-16le", 6, "61 00 62 00 00 00", 0},
        {"utf-8", "ab", "utf-16le", 5, "61 00 00 00", -1},
        {"utf-8", "ab", "utf-16be", 5, "00 61 00 00", -1},
        {"utf-8", "a\xC4\x80" "b", "windows-1252", 8, "61 00", 1},
        {"binary", "xyz", "utf-8", 3, "78 79 00", -1},
        {"utf-8", "", "utf-32le", 4, "00 00 00 00", 0},
        // A character that does not fit whole is left out entirely.
        {"utf-8", "a\xC3\xA9", "utf-8", 3, "61 00", -1},
        {"utf-8", "a\xF0\x9F\x98\x80", "utf-16le", 6, "61 00 00 00", -1},
        {"utf-8", "a\xF0\x9F\x98\x80", "utf-32be", 9, "00 00 00 61 00 00 00 00", -1},
        {"utf-8", "\xE3\x81\x82\xE3\x81\x82", "windows-932", 4, "82 A0 00", -1},
    };
    for (Case const& c : cases) {
        String s = text(c.from, c.text);
        std::string dst(c.size, '\x55');
        int r = s.strcpy(dst.data(), dst.size(), by_name(c.to), CstranStop);
        EXPECT_EQ(r, c.result) << c.text << " -> " << c.to;
        std::string expect = hex_bytes(c.written);
        EXPECT_EQ(to_hex(dst.substr(0, expect.size())), c.written) << c.text << " -> " << c.to;
    }
    char small[1];
    EXPECT_THROW(String("a").strcpy(small, 1, Charset::utf16le, CstranStop), assert_failed_exception);
}

TEST(StringConvert, StandardStringsAndPaths) {
    String w(u"\u00e9\U0001F600");
    EXPECT_EQ(w.u8str(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(w.get_charset(), Charset::utf16le);  // the original keeps its label
    String n("\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(n.u16str(), u"\u00e9\U0001F600");
    EXPECT_EQ(String(L"ab").u8str(), "ab");
    EXPECT_EQ(text("windows-1252", "\x80").u8str(), "\xE2\x82\xAC");
    EXPECT_EQ(String().u16str(), u"");

    std::filesystem::path p = to_path(text("windows-1252", "/tmp/caf\xE9"));
    EXPECT_EQ(p.native(), "/tmp/caf\xC3\xA9");
    std::filesystem::path q = to_path(String(u"/x/y"));
    EXPECT_EQ(q.native(), "/x/y");
    String from_path = string_from_path(std::filesystem::path("/a/\xC3\xA9"), Charset::utf8);
    EXPECT_EQ(bytes_of(from_path), "/a/\xC3\xA9");
}

// ASCII text between two sets that keep it as it is (keeps_ascii) is
// copied; over every pair of such sets, in both forms of each row, the
// copy answers as the route through UTF-16 (out, then in) for texts of
// every ASCII byte, longer than one chunk, and with a byte above 0x7F or the
// escapes of stateful sets (which take the route). Each set that says so
// decodes every ASCII byte alone to its own code point and encodes it back;
// the sets whose ASCII bytes are other characters, or that need more bytes
// or a state, say they do not.
TEST(Convert, AsciiCopyAnswersAsTheUtf16Route) {
    std::string every;
    for (int b = 0; b < 0x80; ++b) every += static_cast<char>(b);
    std::vector<std::string> const texts = {
        "", "C-0001234", every, repeat("ascii text ", 700), "abc\x80" "def", "caf\xC3\xA9",
        "+AGE-x", "~{<:~}", "\x1B$B" "F|" "\x1B(B", "@$_[]{}~\\"};
    std::vector<Charset const*> sets;
    for (uint64_t csid = 1; csid <= 63; ++csid)
        for (size_t key : {csid, csid | 0x10000})
            if (Charset const* cs = GetCharsetByCSID(key); cs != nullptr) sets.push_back(cs);
    std::set<std::string> keeping;
    for (Charset const* cs : sets) {
        if (!cs->keeps_ascii()) continue;
        keeping.insert(cs->get_row().name);
        for (int b = 0; b < 0x80; ++b) {
            char byte = static_cast<char>(b), back = 0;
            char16_t unit = 0;
            char const* src = &byte;
            char16_t* u = &unit;
            ASSERT_EQ(cs->out(&src, &byte + 1, &u, &unit + 1), CstranDone) << cs->get_row().name << " " << b;
            ASSERT_EQ(unit, b) << cs->get_row().name;
            char16_t const* us = &unit;
            char* d = &back;
            ASSERT_EQ(cs->in(&us, &unit + 1, &d, &back + 1, CstranStop), CstranDone) << cs->get_row().name;
            ASSERT_EQ(back, byte) << cs->get_row().name;
        }
    }
    for (char const* name : {"ascii", "iso-8859-1", "iso-8859-2", "windows-1250", "windows-1252",
                             "windows-1253", "windows-936", "utf-8", "utf-8-bom"})
        EXPECT_EQ(keeping.count(name), 1u) << name;
    // The IBM PC code pages swap the control bytes 0x1A, 0x1C and 0x7F.
    for (char const* name : {"binary", "gsm", "ibm-37", "ibm-500", "ibm-437", "ibm-850", "windows-932",
                             "utf-7", "utf-16le", "utf-16be", "utf-32le", "utf-32be", "utf-16le-bom"})
        EXPECT_EQ(keeping.count(name), 0u) << name;

    for (Charset const* from : sets) {
        for (Charset const* to : sets) {
            if (!from->keeps_ascii() || !to->keeps_ascii()) continue;
            for (std::string const& t : texts) {
                std::string what = std::string(from->get_row().name) + " > " + to->get_row().name + " " +
                                   std::to_string(t.size());
                // The route: the whole text decoded, then encoded.
                std::vector<char16_t> units(t.size() * 2 + 8);
                char const* s = t.data();
                char16_t* u = units.data();
                int expected = from->out(&s, t.data() + t.size(), &u, units.data() + units.size());
                std::string routed(t.size() * 4 + 8, '\0');
                char* d = routed.data();
                if (expected == CstranDone) {
                    char16_t const* us = units.data();
                    expected = to->in(&us, u, &d, routed.data() + routed.size(), CstranSubstitute);
                }
                routed.resize(static_cast<size_t>(d - routed.data()));

                std::string got(t.size() * 4 + 8, '\0');
                char const* src = t.data();
                char* dst = got.data();
                int r = from->convert(&src, t.data() + t.size(), &dst, got.data() + got.size(), to, CstranSubstitute);
                got.resize(static_cast<size_t>(dst - got.data()));
                ASSERT_EQ(r, expected) << what;
                ASSERT_EQ(got, routed) << what;
                size_t size = 0;
                ASSERT_EQ(from->calculate(t.data(), t.data() + t.size(), to, &size, CstranSubstitute), expected)
                    << what;
                ASSERT_EQ(size, routed.size()) << what;
            }
        }
    }
    // A destination too short for the whole text takes the route, which
    // fills it and says so.
    char small[4];
    char const* src = "C-0001234";
    char* dst = small;
    EXPECT_EQ(Charset::utf8->convert(&src, src + 9, &dst, small + 4, by_name("windows-1252"), CstranStop),
              CstranBufferFull);
    EXPECT_EQ(std::string(small, static_cast<size_t>(dst - small)), "C-00");
    // ASCII that is other bytes in the target still converts through UTF-16.
    String ebcdic("@$A");
    ebcdic.convert(by_name("ibm-37"), ConNone, CstranStop);
    EXPECT_EQ(bytes_of(ebcdic), "\x7C\x5B\xC1");
}
