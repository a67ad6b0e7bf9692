// String search members: length, substrings, finding, scanning, splitting
// and replacing, in fixed- and variable-width character sets.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// The slice only points into the String's bytes, so the String has to outlive it. That is why the
// tests give each needle a name before slicing it.
const_string_st slice(String const& s) { return {s.read(), s.end(), s.get_charset()}; }

struct Reported {
    size_t pos, needle, chars;
    std::string bytes;
};

// Runs one scan from position 0 and records what the callback is handed, so a test can check
// matches and final position together. The callback returns false once stop_after matches are
// recorded; the default of 1000 is far above what these texts produce, so such scans run to the
// end.
std::vector<Reported> scan_all(String const& t, std::vector<String> const& needles, size_t* end_pos,
                               size_t stop_after = 1000) {
    std::vector<const_string_st> slices;
    for (auto const& n : needles) slices.push_back(slice(n));
    struct Ctx {
        std::vector<Reported> got;
        size_t stop_after;
    } ctx{{}, stop_after};
    size_t pos = 0;
    int count = t.scan(slices.data(), slices.size(), pos,
                       [](String const&, char const* b, char const* e, size_t p, size_t i, size_t n,
                          void* c) {
                           auto* x = static_cast<Ctx*>(c);
                           x->got.push_back({p, i, n, std::string(b, e)});
                           return x->got.size() < x->stop_after;
                       },
                       &ctx);
    // The match on which the callback returns false is counted too: with stop_after 1, both the
    // returned count and the recorded size are 1.
    EXPECT_EQ(count, static_cast<int>(ctx.got.size()));
    *end_pos = pos;
    return ctx.got;
}

}  // namespace

TEST(StringSearch, Length) {
    // Length counts code points, not bytes or code units: the first case is 1 + 2 + 4 bytes but
    // three characters, and the surrogate pair D83D DE00 counts once. An invalid byte such as FF
    // counts as one character.
    struct { char const* hex; char const* charset; size_t length; } const cases[] = {
        {"61 C3 A9 F0 9F 98 80", "utf-8", 3},
        {"61 FF 62", "utf-8", 3},
        {"00 F6 01 00", "utf-32le", 1},
        {"3D D8 00 DE 61 00", "utf-16le", 2},
        {"E9 E8", "windows-1252", 2},
        {"", "utf-8", 0},
    };
    for (auto const& c : cases) EXPECT_EQ(bytes(c.hex, c.charset).length(), c.length) << c.hex;
}

// Start and count are in characters. In "aéb" the é takes bytes 1 and 2, so substr(1, 1) is two
// bytes long.
TEST(StringSearch, SubstrIsASharedViewClampedToTheText) {
    String t = text("aéb");
    String mid = t.substr(1, 1);
    EXPECT_EQ(str(mid), "é");
    EXPECT_EQ(mid.buffer(), t.buffer());
    EXPECT_EQ(mid.get_charset(), t.get_charset());
    EXPECT_EQ(t.substr(5, 2).size(), 0u);
    EXPECT_EQ(t.substr(3, 1).size(), 0u);
    EXPECT_EQ(str(t.substr(0, 100)), "aéb");
    EXPECT_EQ(str(t.substr(2, 0)), "");
    EXPECT_EQ(str(t.substr(1, 100)), "éb");

    String wide = text("aéb€", "utf-32le");
    EXPECT_EQ(utf8(wide.substr(1, 2)), "éb");
    EXPECT_EQ(utf8(wide.substr(3, 9)), "€");
    EXPECT_EQ(wide.substr(4, 1).size(), 0u);
    // Scaling SIZE_MAX by the four-byte width, or adding start and count, would wrap around in
    // size_t, so the clamp must not depend on such a result.
    EXPECT_EQ(wide.substr(SIZE_MAX, SIZE_MAX).size(), 0u);

    String utf16 = text("x😀y", "utf-16le");  // a surrogate pair in the middle
    EXPECT_EQ(utf8(utf16.substr(1, 1)), "😀");
    // The pair counts as one position, so y is character 2 although it is the fourth 16-bit unit.
    EXPECT_EQ(utf8(utf16.substr(2, 5)), "y");
}

// The argument is a maximum number of characters, the String is shortened in place, and the result
// is the number of valid characters kept.
TEST(StringSearch, AlignCutsToWholeValidCharacters) {
    String t = text("aéb");
    EXPECT_EQ(t.align(2), 2u);
    EXPECT_EQ(str(t), "aé");

    String invalid = bytes("61 FF 62", "utf-8");
    EXPECT_EQ(invalid.align(5), 1u);  // the invalid byte is kept but not counted
    // The cut falls right after the first invalid byte: the valid 62 behind it is dropped even
    // though five characters were allowed.
    EXPECT_EQ(to_hex(invalid), "61 FF");

    String all = text("abc");
    EXPECT_EQ(all.align(0), 0u);
    EXPECT_EQ(all.size(), 0u);

    String wide = text("abc", "utf-32le");
    EXPECT_EQ(wide.align(2), 2u);
    EXPECT_EQ(wide.size(), 8u);
    // The earlier call already cut the text to two characters, so a larger limit finds no more
    // than those.
    EXPECT_EQ(wide.align(10), 2u);
}

TEST(StringSearch, FindCharacter) {
    String t = text("aéb");
    int index = -1;
    size_t begin = 99, end = 99;
    // The index counts characters while begin and end are byte offsets: é is character 1 and
    // covers bytes 1 up to 3.
    ASSERT_TRUE(t.chrstr(U'é', &index, &begin, &end));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(begin, 1u);
    EXPECT_EQ(end, 3u);

    // Fresh marker values show which outputs a miss writes: index and begin become 0, so only the
    // return value tells a miss from a match at the start.
    index = -1, begin = end = 99;
    EXPECT_FALSE(t.chrstr(U'É', &index, &begin, &end));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(begin, 0u);
    EXPECT_EQ(end, 99u);  // left alone

    ASSERT_TRUE(t.christr(U'É', &index, &begin, &end));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(begin, 1u);
    EXPECT_EQ(end, 3u);
    ASSERT_TRUE(text("xyZ", "utf-16le").christr(U'z', &index, &begin, &end));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(begin, 4u);
    EXPECT_EQ(end, 6u);
}

TEST(StringSearch, StrstrSkipsEarlierMatchesWithoutOverlap) {
    String t = text("aaaa"), needle = text("aa");
    size_t pos = 99, b = 99, e = 99;
    // The last argument is how many matches to skip. Searching resumes behind a whole match, so
    // "aaaa" holds "aa" at 0 and 2 but not at 1, and skipping two finds nothing.
    ASSERT_TRUE(t.strstr(needle, &pos, &b, &e, 0));
    EXPECT_EQ(pos, 0u);
    ASSERT_TRUE(t.strstr(needle, &pos, &b, &e, 1));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(e, 4u);
    EXPECT_FALSE(t.strstr(needle, &pos, &b, &e, 2));

    // A needle in another character set is compared by code points.
    String latin = text("xx€é", "windows-1252");
    ASSERT_TRUE(latin.strstr(text("€é", "utf-16le"), &pos, &b, &e, 0));
    EXPECT_EQ(pos, 2u);
    // Offsets are in the searched text's bytes: two windows-1252 bytes here, although the UTF-16
    // needle takes four.
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(e, 4u);
    // An empty needle matches nowhere, not at position 0.
    EXPECT_FALSE(text("abc").strstr(text(""), &pos, &b, &e, 0));
    EXPECT_FALSE(text("ab").strstr(text("abc"), &pos, &b, &e, 0));
}

TEST(StringSearch, ScanReportsEachMatchInOrder) {
    size_t end_pos;
    // First needle in list order wins, not the longest.
    auto got = scan_all(text("abcd"), {text("ab"), text("abc")}, &end_pos);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].needle, 0u);
    EXPECT_EQ(got[0].bytes, "ab");
    // Nothing more matches after "ab", yet the position moves on to the end of the text.
    EXPECT_EQ(end_pos, 4u);

    // Character positions and lengths in characters of the text.
    got = scan_all(text("é-ü-é", "utf-16le"), {text("ü"), text("é")}, &end_pos);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].pos, 0u);
    EXPECT_EQ(got[0].needle, 1u);
    EXPECT_EQ(got[1].pos, 2u);
    EXPECT_EQ(got[1].needle, 0u);
    EXPECT_EQ(got[2].pos, 4u);
    EXPECT_EQ(end_pos, 5u);

    // Raw comparison in a fixed-width set; a stopped scan ends at its match.
    String wide = text("abab", "utf-32le");
    got = scan_all(wide, {text("b", "utf-32le")}, &end_pos, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].pos, 1u);
    EXPECT_EQ(got[0].chars, 1u);
    // The position stays on the match instead of moving behind it, and the second b, at 3, is not
    // reported.
    EXPECT_EQ(end_pos, 1u);

    // An invalid unit reads as U+FFFD on both sides.
    got = scan_all(bytes("61 FF 62", "utf-8"), {bytes("FE", "utf-8")}, &end_pos);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].pos, 1u);

    // Without needles the scan still runs through the text and leaves the position at its end.
    EXPECT_TRUE(scan_all(text("abc"), {}, &end_pos).empty());
    EXPECT_EQ(end_pos, 3u);
}

// This overload passes index 1 for its needle, whereas the list overload counts needles from 0; a
// callback used with both has to allow for that.
TEST(StringSearch, SingleNeedleScanReportsIndexOne) {
    String t = text("xax");
    String a = text("a");
    const_string_st needle = slice(a);
    size_t pos = 0, index = 0;
    EXPECT_EQ(t.scan(needle, pos,
                     [](String const&, char const*, char const*, size_t, size_t i, size_t, void* c) {
                         *static_cast<size_t*>(c) = i;
                         return true;
                     },
                     &index),
              1);
    EXPECT_EQ(index, 1u);
}

TEST(StringSearch, ExplodeKeepsEmptyPiecesButNoEmptyTail) {
    String t = text("a,,b,");
    String comma = text(",");
    const_string_st sep = slice(comma);
    std::list<String> pieces;
    auto collect = [](String const& piece, void* ctx) {
        static_cast<std::list<String>*>(ctx)->push_back(piece);
    };
    // With false the separators are dropped; with true, as below, each stays at the end of its
    // piece. Either way the final comma opens no further piece.
    t.explode(&sep, 1, false, collect, &pieces);
    std::vector<std::string> got;
    for (auto const& p : pieces) {
        got.push_back(str(p));
        // Pieces are views sharing the text's buffer, not copies.
        EXPECT_EQ(p.buffer(), t.buffer());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "", "b"}));

    pieces.clear();
    t.explode(&sep, 1, true, collect, &pieces);
    got.clear();
    for (auto const& p : pieces) got.push_back(str(p));
    EXPECT_EQ(got, (std::vector<std::string>{"a,", ",", "b,"}));

    pieces.clear();
    text(";x").explode(&sep, 1, false, collect, &pieces);  // no separator: the whole text
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(str(pieces.front()), ";x");
}

TEST(StringSearch, ReplaceIntoTheTextsCharacterSet) {
    String latin = text("aXbXc", "windows-1252");
    String out = latin.strtran(text("X"), text("é"));
    EXPECT_EQ(out.get_charset(), cs("windows-1252"));
    EXPECT_EQ(to_hex(out), "61 E9 62 E9 63");

    String x = text("X"), xy = text("XY"), one = text("1"), two = text("22");
    const_string_st search[] = {slice(x), slice(xy)};
    const_string_st replace[] = {slice(one), slice(two)};
    // Pairs are tried in list order, so X wins over XY at position 0 and the Y is left standing;
    // with XY first the result would be "221".
    EXPECT_EQ(str(text("XYX").strmultitran(search, 2, replace)), "1Y1");

    // Growing and shrinking, unconvertible replacement substituted.
    EXPECT_EQ(utf8(text("a€b€").strtran(text("€"), text("EUR"))), "aEURbEUR");
    // The € has no place in iso-8859-1, so the byte 1A stands in for it and the call does not
    // throw.
    EXPECT_EQ(to_hex(text("ab", "iso-8859-1").strtran(text("b"), text("€"))), "61 1A");
    EXPECT_EQ(str(text("aaa").strtran(text("a"), text(""))), "");
    EXPECT_EQ(str(text("abc").strtran(text("z"), text("y"))), "abc");
    EXPECT_EQ(utf8(text("été", "utf-16le").strtran(text("t"), text("TT"))), "éTTé");

    // More than 16 pairs.
    std::vector<String> from, to;
    std::vector<const_string_st> s, r;
    // Twenty pairs, a to t, so the u and z of "quiet zone" have no pair and stay lower case.
    for (char c = 'a'; c <= 't'; ++c) {
        from.push_back(String::fromBytes(&c, 1, Charset::utf8));
        char up = static_cast<char>(c - 32);
        to.push_back(String::fromBytes(&up, 1, Charset::utf8));
    }
    for (size_t i = 0; i < from.size(); ++i) s.push_back(slice(from[i])), r.push_back(slice(to[i]));
    EXPECT_EQ(str(text("quiet zone").strmultitran(s.data(), s.size(), r.data())), "QuIET zONE");
}

TEST(StringSearch, CmpUsesTheCollation) {
    EXPECT_EQ(text("abc").cmp(text("ABC"), Collation::unicode_machine_ci), 0);
    // Without case folding the code points decide: a (61) sorts after A (41), giving 1.
    EXPECT_EQ(text("abc").cmp(text("ABC"), Collation::unicode_machine), 1);
    String b = text("abd", "utf-16le");
    // The operands differ in character set, UTF-8 against UTF-16LE, and are still ordered by their
    // characters: c before d gives -1.
    EXPECT_EQ(text("abc").cmp(&b, Collation::unicode_machine), -1);
}
