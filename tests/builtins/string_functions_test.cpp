// The text functions through their rows: slices, trims, padding,
// repetition, replacement, words, PROPER, ASC and CHR, the character tests,
// their errors and their .NULL. answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_fixture.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// `expected` is the answer in shown form: C: before text, I: before an integer, L: before a
// logical, a bare X for .NULL., or "error" and its number. "C:" alone is therefore an empty
// string, which is not the same as .NULL.
struct Row {
    char const* name;
    std::vector<Arg> args;
    char const* expected;
};

struct Strings : RowFixture {
    // A failing row doesn't stop the ones after it. An Arg is a callable that fills a Variant and
    // has no printable value, so the label shows one # per argument, "substr #, #" for two, and
    // the index finds the row. That index is a pointer difference, so `r` has to stay a reference
    // into `rows`.
    void check(std::vector<Row> const& rows) {
        for (Row const& r : rows) {
            std::string label = r.name;
            for (size_t i = 0; i < r.args.size(); ++i) label += i ? ", #" : " #";
            EXPECT_EQ(call(r.name, r.args), r.expected) << label << " row " << (&r - rows.data());
        }
    }
};

// In this set byte 0x80 is the euro sign, which ISO-8859-1 doesn't have; the tests of STRTRAN and
// CHR depend on that.
Charset const* latin1() { return get_charset_by_name("windows-1252"); }

// Positions start at 1, and position 0 or one past the end gives an empty text. A length of
// INT64_MAX has to be cut to what is left, since start plus length would overflow. The 2.9 is
// truncated to 2, giving "bc"; rounded to 3 it would give "c". Negative counts are empty for LEFT
// and RIGHT, while SUBSTR raises error 39 for them.
TEST_F(Strings, SlicesCountCharacters) {
    check({
        {"substr", {C("abcde"), I(0)}, "C:"},
        {"substr", {C("abcde"), I(4)}, "C:de"},
        {"substr", {C("abcde"), I(9), I(2)}, "C:"},
        {"substr", {C("abcde"), I(2), I(2)}, "C:bc"},
        {"substr", {C("abcde"), I(2), I(INT64_MAX)}, "C:bcde"},
        {"substr", {C("\xC3\xA4\xC3\xB6\xC3\xBC"), I(2), I(1)}, "C:\xC3\xB6"},
        {"substrc", {C("abc"), N(2.9)}, "C:bc"},
        {"left", {C("abc"), I(5)}, "C:abc"},
        {"left", {C("abc"), I(0)}, "C:"},
        {"left", {C("abc"), I(-1)}, "C:"},
        {"leftc", {C("\xC3\xA4\xC3\xB6x"), I(2)}, "C:\xC3\xA4\xC3\xB6"},
        {"right", {C("abc"), I(5)}, "C:abc"},
        {"right", {C("abc"), I(2)}, "C:bc"},
        {"right", {C("abc"), I(-1)}, "C:"},
        {"right", {C("x\xC3\xA4\xC3\xB6"), I(2)}, "C:\xC3\xA4\xC3\xB6"},
        {"len", {C("\xC3\xA4\xC3\xB6\xC3\xBC")}, "I:3"},
        {"lenc", {C("")}, "I:0"},
        {"len", {Cs("\xE4\xF6", latin1())}, "I:2"},
    });
}

// Equal bytes would not tell a view from a copy, so the buffer addresses are compared.
TEST_F(Strings, SlicesAndTrimsAreViewsOfTheArgument) {
    Variant text;
    text.set(String("  some words  "));
    // The argument is set from `text` itself; one made with C() would have a buffer of its own and
    // the comparison would mean nothing. `rest` goes behind it as the further arguments.
    auto same = [&](char const* name, std::vector<Arg> rest) {
        std::vector<Arg> args{[&](Variant& x) { x.set_variant(&text); }};
        for (Arg& a : rest) args.push_back(a);
        EXPECT_EQ(keep(name, args), 0) << name;
        EXPECT_EQ(last.string().buffer(), text.string().buffer()) << name;
    };
    same("alltrim", {});
    EXPECT_EQ(bytes(), "some words");
    same("ltrim", {});
    same("rtrim", {});
    // Two blanks lead the text, so position 3 with length 4 is exactly "some".
    same("substr", {I(3), I(4)});
    EXPECT_EQ(bytes(), "some");
    same("left", {I(4)});
    same("right", {I(4)});
    text.release(stack);
}

// A number in second place is a flag and a string there is already a trim string. Flag 1 ignores
// case: "ABab" loses its "A" to the trim string "a", and with flag 0 it stays whole. A flag
// without a trim string leaves blanks in place. Trim strings repeat until none matches:
// "xxabcxyxy" loses "xy" twice and then ends in "c".
TEST_F(Strings, TrimsTakeBlanksFlagsAndTrimStrings) {
    check({
        {"alltrim", {C("\t a b \t")}, "C:a b"},
        {"alltrim", {C(" a "), I(1)}, "C: a "},
        {"ltrim", {C(" a "), I(1)}, "C: a "},
        {"rtrim", {C("xxabcxyxy"), C("xy"), C("x")}, "C:xxabc"},
        {"trim", {C("ab  ")}, "C:ab"},
        {"ltrim", {C("ABab"), I(1), C("a")}, "C:Bab"},
        {"ltrim", {C("ABab"), I(0), C("a")}, "C:ABab"},
        {"ltrim", {C("ABab"), N(1.0), C("a")}, "C:Bab"},
        {"ltrim", {C("aab"), C(""), C("a")}, "C:b"},
        {"alltrim", {C("xaxx"), C("x")}, "C:a"},
        {"ltrim", {C("a"), I(1), I(5)}, "error 11"},
        {"rtrim", {C("a"), L(true)}, "error 11"},
        {"alltrim", {Null()}, "X"},
        {"ltrim", {Null(), I(5)}, "X"},
    });
}

// The argument's own type is a reference and the .NULL. sits in its target, so a check that
// doesn't follow the reference would miss it.
TEST_F(Strings, AlltrimFollowsAReferenceToNull) {
    Variant target;
    target.set_null();
    EXPECT_EQ(call("alltrim", {Ref(&target)}), "X");
}

// The width counts characters. Both functions cut a long text at its right end, so PADL of
// "abcdef" to 3 is "abc" and not "def". The pad starts from its first character on either side:
// three places filled from "xy" are "xyx". An empty pad could never fill anything, so blanks are
// used instead.
TEST_F(Strings, PaddingRepeatsThePadAndCutsLongTexts) {
    check({
        {"padl", {C("ab"), I(5), C("xy")}, "C:xyxab"},
        {"padr", {C("ab"), I(5), C("xy")}, "C:abxyx"},
        {"padl", {C("abcdef"), I(3)}, "C:abc"},
        {"padr", {C("abcdef"), I(3)}, "C:abc"},
        {"padl", {C("ab"), I(4)}, "C:  ab"},
        {"padl", {C("ab"), I(5), C("")}, "C:   ab"},
        {"padr", {C("ab"), I(4), C("")}, "C:ab  "},
        {"padl", {C("ab"), I(-3)}, "C:"},
        {"padr", {C("ab"), I(0)}, "C:"},
        {"padl", {C("\xC3\xA4"), I(3), C("\xE2\x82\xAC")}, "C:\xE2\x82\xAC\xE2\x82\xAC\xC3\xA4"},
        {"padl", {C("a"), I(3), Null()}, "X"},
        {"padr", {Null(), I(3)}, "X"},
    });
}

// The pad arrives as the two UTF-8 bytes C3 A4 and must become the single byte E4. Joined without
// conversion, the result would mix two encodings under one character set.
TEST_F(Strings, PadConvertsThePadIntoTheTextsCharacterSet) {
    ASSERT_EQ(keep("padr", {Cs("a", latin1()), I(3), C("\xC3\xA4")}), 0);
    EXPECT_EQ(bytes(), "a\xE4\xE4");
    EXPECT_EQ(last.string().get_charset(), latin1());
}

// The huge counts test the size arithmetic: 5 bytes times 2^62 wraps around 64 bits, and INT64_MAX
// characters of two bytes exceed the signed range. The limit has to be applied without trusting
// the wrapped product. Negative counts are no error and give an empty text.
TEST_F(Strings, RepetitionChecksItsSize) {
    check({
        {"replicate", {C("ab"), I(3)}, "C:ababab"},
        {"replicate", {C("x"), I(4)}, "C:xxxx"},
        {"replicate", {C("ab"), I(-2)}, "C:"},
        {"replicate", {C("ab"), I(0)}, "C:"},
        {"replicate", {C("abcde"), I(int64_t{1} << 62)}, "error 39"},
        {"replicate", {Null(), I(2)}, "X"},
        {"space", {I(3)}, "C:   "},
        {"space", {I(-1)}, "C:"},
        {"space", {I(3), C("nosuch")}, "error 9003"},
        {"space", {I(INT64_MAX), C("utf-16le")}, "error 39"},
        {"space", {Null()}, "X"},
    });
    ASSERT_EQ(keep("space", {I(2), C("utf-16le")}), 0);
    // The explicit length 4 is needed because the text holds zero bytes; without it the string
    // would end after the first blank.
    EXPECT_EQ(bytes(), std::string(" \0 \0", 4));
    EXPECT_EQ(last.string().get_charset(), Charset::utf16le);
}

TEST_F(Strings, SpaceRaises9003WithTheTableMessage) {
    EXPECT_EQ(keep("space", {I(3), C("nosuch")}), 9003);
    EXPECT_EQ(message, "Charset not supported.");
}

// STRTRAN goes left to right without overlap: in "aaa" the first two letters become "b" and the
// last one stays. An empty search text matches nothing. CHRTRAN deletes a character that has no
// counterpart, so "b" vanishes when "ab" maps to "X". For a repeated search character the first
// pairing wins, and surplus replacement characters are ignored.
TEST_F(Strings, ReplacementAndTranslation) {
    check({
        {"strtran", {C("a-b-c"), C("-"), C("+")}, "C:a+b+c"},
        {"strtran", {C("a-b-c"), C("-")}, "C:abc"},
        {"strtran", {C("aaa"), C("aa"), C("b")}, "C:ba"},
        {"strtran", {C("abc"), C(""), C("x")}, "C:abc"},
        {"strtran", {C("abc"), Null()}, "X"},
        {"chrtran", {C("abcabc"), C("ab"), C("X")}, "C:XcXc"},
        {"chrtran", {C("abc"), C("aa"), C("12")}, "C:1bc"},
        {"chrtran", {C("abc"), C(""), C("12")}, "C:abc"},
        {"chrtranc", {C("\xC3\xA4" "b"), C("\xC3\xA4"), C("ae")}, "C:ab"},
        {"chrtran", {C("abc"), C("b"), Null()}, "X"},
    });
}

TEST_F(Strings, LongSearchListsAndReplacements) {
    // Twenty search characters, beyond ASCII so that the character walk
    // runs: each letter a..t with a diaeresis maps to its plain letter.
    std::string text, search, plain;
    // Each round adds one two-byte character and its plain partner: k = 0 pairs C3 80 with "a", k
    // = 19 pairs C3 93 with "t". The dashes are not in the search list and must come through
    // unchanged.
    for (int k = 0; k < 20; ++k) {
        std::string accented = "\xC3";
        accented += static_cast<char>(0x80 + k);
        search += accented;
        plain += static_cast<char>('a' + k);
        text += accented + "-";
    }
    std::string expected = "C:";
    for (char c : plain) expected += std::string(1, c) + "-";
    EXPECT_EQ(call("chrtran", {C(text.c_str()), C(search.c_str()), C(plain.c_str())}), expected);
    // A replacement longer than the converted replacements' inline room.
    std::string big(300, 'z');
    ASSERT_EQ(keep("strtran", {C("a.b.c"), C("."), C(big.c_str())}), 0);
    EXPECT_EQ(bytes(), "a" + big + "b" + big + "c");
    ASSERT_EQ(keep("strtran", {Cs("a.b", latin1()), C("."), C("\xE2\x82\xAC")}), 0);
    // The euro sign comes in as three UTF-8 bytes and is stored as the one byte 0x80 of the text's
    // set. The literal is split because "b" is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(bytes(), "a\x80" "b");
}

// A run of separators counts once and leading ones make no empty word, so the third word of
// "a,b,,c" is "c". Word 0 and words past the last are empty. The index 2^40 must raise: cut to 32
// bits it would be 0 and quietly answer an empty text.
TEST_F(Strings, WordsBetweenSeparators) {
    check({
        {"getwordcount", {C("  a  b  ")}, "I:2"},
        {"getwordcount", {C("x\r\ny")}, "I:2"},
        {"getwordcount", {C("a--b--c"), C("--")}, "I:3"},
        {"getwordcount", {C("a-b")}, "I:1"},
        {"getwordcount", {C("")}, "I:0"},
        {"getwordcount", {C("   ")}, "I:0"},
        {"getwordcount", {C("a\tb\nc\rd")}, "I:4"},
        {"getwordcount", {C("abc"), C("")}, "I:1"},
        {"getwordnum", {C("a,b,,c"), I(3), C(",")}, "C:c"},
        {"getwordnum", {C("a,b,,c"), I(2), C(",")}, "C:b"},
        {"getwordnum", {C(",a,b"), I(1), C(",")}, "C:a"},
        {"getwordnum", {C("  one two  "), I(2)}, "C:two"},
        {"getwordnum", {C("one two"), I(3)}, "C:"},
        {"getwordnum", {C("one two"), I(0)}, "C:"},
        {"getwordnum", {C("a"), I(int64_t{1} << 40)}, "error 39"},
        {"getwordnum", {C("a"), Null()}, "X"},
        {"getwordcount", {Null()}, "X"},
    });
}

// Only the start of a word is capitalised. An apostrophe doesn't begin a new word, and a leading
// digit uses up the start, so "1abc" stays as it is. Unlike UPPER and LOWER, a .NULL. here is
// error 11.
TEST_F(Strings, ProperCapitalisesWords) {
    check({
        {"proper", {C("hello WORLD")}, "C:Hello World"},
        {"proper", {C("o'neil mcx")}, "C:O'neil Mcx"},
        {"proper", {C("1abc x")}, "C:1abc X"},
        {"proper", {C("")}, "C:"},
        {"proper", {Null()}, "error 11"},
    });
    // A mapping that lengthens the character in UTF-8: 2 bytes to 3.
    EXPECT_EQ(call("proper", {C("\xC9\x90" "bc")}), "C:\xE2\xB1\xAF" "bc");
    // Two of the four letters start a word and grow by a byte each, so 11 bytes become 13. Room
    // measured by the input's length would be too small.
    EXPECT_EQ(call("proper", {C("a \xC9\x90\xC9\x90\xC9\x90 \xC9\x90")}),
              "C:A \xE2\xB1\xAF\xC9\x90\xC9\x90 \xE2\xB1\xAF");
    // An invalid byte stays as it was.
    ASSERT_EQ(keep("proper", {C("a\xFF" "B")}), 0);
    EXPECT_EQ(bytes(), "A\xFF" "b");
    // In the binary set E4 has no case mapping, yet it still takes the word's start, so the "x"
    // behind it stays small. In windows-1252 the same byte is a letter and becomes C4.
    ASSERT_EQ(keep("proper", {Cs("ab \xE4x cd", Charset::binary)}), 0);
    EXPECT_EQ(bytes(), "Ab \xE4x Cd");
    EXPECT_EQ(last.string().get_charset(), Charset::binary);
    ASSERT_EQ(keep("proper", {Cs("\xE4pfel", latin1())}), 0);
    EXPECT_EQ(bytes(), "\xC4pfel");
    EXPECT_EQ(last.string().get_charset(), latin1());
}

TEST_F(Strings, CaseMapping) {
    check({
        {"upper", {C("ab\xC3\xA4")}, "C:AB\xC3\x84"},
        {"lower", {C("AB\xC3\x84")}, "C:ab\xC3\xA4"},
        {"upper", {Null()}, "X"},
        {"lower", {Null()}, "X"},
        {"upper", {I(5)}, "error 11"},
    });
}

// ASC converts the first character before reading its code: the euro sign gives 128, not its
// Unicode value. For CHR, 256 and -1 do not fit in a byte and raise error 39, while text instead
// of a number is error 107.
TEST_F(Strings, AscAndChrUseWindows1252) {
    check({
        {"asc", {C("")}, "I:0"},
        {"asc", {C("A")}, "I:65"},
        {"asc", {C("\xE2\x82\xAC")}, "I:128"},
        {"asc", {C("\xC3\xA4x")}, "I:228"},
        {"asc", {Null()}, "error 11"},
        {"chr", {I(256)}, "error 39"},
        {"chr", {I(-1)}, "error 39"},
        {"chr", {C("a")}, "error 107"},
        {"chr", {Null()}, "X"},
    });
    ASSERT_EQ(keep("chr", {I(128)}), 0);
    EXPECT_EQ(bytes(), "\x80");
    EXPECT_EQ(last.string().get_charset(), latin1());
}

// Only the first character decides, so "a1" is no digit, and an empty text fails the test instead
// of raising. The classes are those of Unicode: D9 A3 is an Arabic-Indic digit and counts.
TEST_F(Strings, FirstCharacterTests) {
    check({
        {"isdigit", {C("\xD9\xA3")}, "L:.T."},
        {"isdigit", {C("a1")}, "L:.F."},
        {"isalpha", {C("")}, "L:.F."},
        {"isalpha", {C("\xC3\xA4")}, "L:.T."},
        {"isalnum", {C("7")}, "L:.T."},
        {"isalnum", {C("-")}, "L:.F."},
        {"islower", {C("a")}, "L:.T."},
        {"isupper", {C("a")}, "L:.F."},
        {"isupper", {C("\xC3\x84")}, "L:.T."},
        {"isgraph", {C(" ")}, "L:.F."},
        {"isgraph", {C("!")}, "L:.T."},
        {"isalpha", {Null()}, "X"},
    });
}

// The numbers tell the failures apart: 11 when something other than text stands where text is
// needed, 39 for a negative position or length, and 107 for text given as LEFT's count.
TEST_F(Strings, BadArgumentsRaiseAndLeaveTheResultAlone) {
    check({
        {"substr", {C("abc"), I(-1)}, "error 39"},
        {"substr", {C("abc"), I(1), I(-1)}, "error 39"},
        {"substr", {I(5), I(1)}, "error 11"},
        {"len", {I(1)}, "error 11"},
        {"left", {C("abc"), C("x")}, "error 107"},
    });
}

// The .NULL. also stands in for optional arguments. It must not be taken for an omitted one:
// SUBSTR without a length would answer the rest of the text instead.
TEST_F(Strings, NullPropagatesThroughEveryNullableArgument) {
    check({
        {"substr", {C("a"), Null()}, "X"},
        {"substr", {C("a"), I(1), Null()}, "X"},
        {"left", {C("a"), Null()}, "X"},
        {"right", {Null(), I(1)}, "X"},
        {"len", {Null()}, "X"},
        {"replicate", {C("a"), Null()}, "X"},
        {"padr", {C("a"), Null()}, "X"},
        {"strtran", {C("a"), C("a"), Null()}, "X"},
        {"chrtran", {Null(), C("a"), C("b")}, "X"},
        {"getwordnum", {C("a b"), I(1), Null()}, "X"},
        {"getwordcount", {C("a b"), Null()}, "X"},
    });
}

}  // namespace
