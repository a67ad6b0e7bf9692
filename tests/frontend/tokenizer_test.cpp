// tokenize: kinds, token boundaries and exact locations, in several
// character sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"

namespace {

using tarvokit::Charset;
using tarvokit::token_st;

// The tokens point into text, so begin and end may be read only while it lives. A caller that
// passes a temporary can use them within the same expression, as describe does below; afterwards
// only kinds, lengths and locations are usable.
std::vector<token_st> tokenize_utf8(std::string const& text) {
    std::vector<token_st> out;
    tarvokit::tokenize(text.data(), text.data() + text.size(), Charset::utf8, &out);
    return out;
}

// "kind:text" of every token, joined by "|".
std::string describe(std::vector<token_st> const& tokens) {
    std::string out;
    for (auto const& t : tokens) {
        if (!out.empty()) out += "|";
        out += std::to_string(t.kind) + ":" + std::string(t.begin, t.end);
    }
    return out;
}

// Each token takes the longest run its kind allows. The prefixes 0h and 0x count only at the start
// of a number, so "00h" is digits and then a name, and a hex run stops at the first other letter.
// A line end pairs CR with LF in either order but not two of the same: "\n\r\n" is LF CR, then LF.
TEST(Tokenizer, KindsAndBoundaries) {
    struct Case {
        char const* text;
        char const* expected;
    } cases[] = {
        {"", ""},
        {"a_1b2", "1024:a_1b2"},
        {"_", "1024:_"},
        {"1a", "1028:1|1024:a"},
        {"00h", "1028:00|1024:h"},
        {"0h", "1025:0h"},
        {"0x", "1029:0x"},
        {"0h1g", "1025:0h1|1024:g"},
        {"0X1F", "1029:0X1F"},
        {"0HfF09", "1025:0HfF09"},
        {"0xabcdefg", "1029:0xabcdef|1024:g"},
        {"123.45", "1028:123|46:.|1028:45"},
        {"\t   x", "32:\t   |1024:x"},
        {"~|`", "1026:~|1026:||1026:`"},
        {"!\\", "33:!|92:\\"},
        {"a\r\r\nb", "1024:a|10:\r|10:\r\n|1024:b"},
        {"\n\r\n", "10:\n\r|10:\n"},
        {"\n\n", "10:\n|10:\n"},
        {"x=\"y\"", "1024:x|61:=|34:\"|1024:y|34:\""},
        {"&&", "38:&|38:&"},
        // U+00A0 continues a run of blanks but does not start one.
        {" \xC2\xA0x", "32: \xC2\xA0|1024:x"},
        {"\xC2\xA0x", "1026:\xC2\xA0|1024:x"},
        // U+0663 (ARABIC-INDIC DIGIT THREE) continues digits and names only.
        {"\xD9\xA3", "1026:\xD9\xA3"},
        {"1\xD9\xA3", "1028:1\xD9\xA3"},
        {"x\xD9\xA3", "1024:x\xD9\xA3"},
        // Letters of other scripts are identifier letters.
        {"\xC3\xA9t\xC3\xA9 2", "1024:\xC3\xA9t\xC3\xA9|32: |1028:2"},
        // Invalid bytes decode to U+FFFD, which names may contain.
        {"ab\xFF" "cd", "1024:ab\xFF" "cd"},
        {"\xFF", "1024:\xFF"},
    };
    for (auto const& c : cases) EXPECT_EQ(describe(tokenize_utf8(c.text)), c.expected) << c.text;
}

// The kind is the character's own code. The characters ~, | and ` are absent from the string
// because they get kind 1026, and _ because it belongs to names.
TEST(Tokenizer, EveryPunctuationCharacterIsItsOwnKind) {
    std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^{}";
    // Guards the literal itself, whose escapes are easily miscounted when it is edited.
    ASSERT_EQ(punctuation.size(), 28u);
    auto tokens = tokenize_utf8(punctuation);
    ASSERT_EQ(tokens.size(), 28u);
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(tokens[i].kind, static_cast<int>(punctuation[i])) << punctuation[i];
}

TEST(Tokenizer, LocationsAreExactAndEndExclusive) {
    auto tokens = tokenize_utf8("ab\ncd");
    ASSERT_EQ(tokens.size(), 3u);
    // The line end belongs to the line it closes, starting at 1:3, but its exclusive end is
    // already 2:1, where the next token starts.
    auto const& nl = tokens[1].location;
    EXPECT_EQ(nl.start.char_index, 2);
    EXPECT_EQ(nl.start.byte_offset, 2);
    EXPECT_EQ(nl.start.line, 1);
    EXPECT_EQ(nl.start.column, 3);
    EXPECT_EQ(nl.end.char_index, 3);
    EXPECT_EQ(nl.end.line, 2);
    EXPECT_EQ(nl.end.column, 1);
    auto const& cd = tokens[2].location;
    EXPECT_EQ(cd.start.line, 2);
    EXPECT_EQ(cd.start.column, 1);
    EXPECT_EQ(cd.end.column, 3);
    EXPECT_EQ(cd.end.char_index, 5);
    EXPECT_EQ(cd.end.byte_offset, 5);

    // A one-character token at 1:1 ends at 1:2.
    auto single = tokenize_utf8("x");
    EXPECT_EQ(single[0].location.end.line, 1);
    EXPECT_EQ(single[0].location.end.column, 2);

    // "é" moves the byte offset by 2 and the char index and column by 1.
    auto accented = tokenize_utf8("\xC3\xA9 x");
    ASSERT_EQ(accented.size(), 3u);
    // Two bytes for the accented letter and one for the blank put x at byte 3, but at character
    // index 2 and column 3.
    EXPECT_EQ(accented[2].location.start.byte_offset, 3);
    EXPECT_EQ(accented[2].location.start.char_index, 2);
    EXPECT_EQ(accented[2].location.start.column, 3);

    // CR LF is one line end; the next line starts at column 1.
    auto crlf = tokenize_utf8("a\r\n\tb");
    // The four tokens are a, the CR LF pair, the tab and b. The pair covers character indexes 1
    // and 2, so its end is 3.
    ASSERT_EQ(crlf.size(), 4u);
    EXPECT_EQ(crlf[1].location.end.char_index, 3);
    EXPECT_EQ(crlf[1].location.end.line, 2);
    EXPECT_EQ(crlf[1].location.end.column, 1);
    EXPECT_EQ(crlf[3].location.start.column, 2);  // a tab counts as one column
    EXPECT_EQ(crlf[3].location.start.line, 2);
}

TEST(Tokenizer, FieldsOfEachToken) {
    std::string text = "x = 10";
    std::vector<token_st> out(1);  // existing elements stay
    out[0].kind = 777;
    tarvokit::tokenize(text.data(), text.data() + text.size(), Charset::utf8, &out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].kind, 777);
    // Starts at 1 to pass over the element that was there before the call. The text adds five
    // tokens: x, a blank, =, a blank and 10.
    for (size_t i = 1; i < out.size(); ++i) {
        // source is the start of the whole text, not of the token, which is why the byte offsets
        // below are measured from it.
        EXPECT_EQ(out[i].source, text.data());
        EXPECT_EQ(out[i].charset, Charset::utf8);
        EXPECT_EQ(out[i].byte_length, out[i].end - out[i].begin);
        EXPECT_EQ(out[i].location.start.byte_offset, out[i].begin - text.data());
        EXPECT_EQ(out[i].location.end.byte_offset, out[i].end - text.data());
    }
    EXPECT_EQ(out.back().kind, 1028);
}

TEST(Tokenizer, WideCharacterSetsCountCharactersNotBytes) {
    // "ab\ncd" in UTF-16LE and UTF-32LE: offsets scale, indexes do not.
    struct Case {
        Charset const* charset;
        int width;
    } cases[] = {{Charset::utf16le, 2}, {Charset::utf32le, 4}};
    for (auto const& c : cases) {
        std::string text;
        for (char ch : std::string("ab\ncd")) {
            text += ch;
            // Each ASCII character becomes its own byte followed by zeros, which is its
            // little-endian form: one zero for UTF-16 and three for UTF-32.
            text.append(static_cast<size_t>(c.width - 1), '\0');
        }
        std::vector<token_st> out;
        tarvokit::tokenize(text.data(), text.data() + text.size(), c.charset, &out);
        ASSERT_EQ(out.size(), 3u) << c.width;
        EXPECT_EQ(out[0].kind, 1024);
        EXPECT_EQ(out[0].byte_length, 2 * c.width);
        EXPECT_EQ(out[1].kind, 10);
        EXPECT_EQ(out[2].location.start.char_index, 3);
        // The d line starts after three characters, so the index stays 3 while the offset is 6
        // bytes in UTF-16 and 12 in UTF-32.
        EXPECT_EQ(out[2].location.start.byte_offset, 3 * c.width);
        EXPECT_EQ(out[2].location.start.line, 2);
        EXPECT_GE(out.capacity(), text.size() / c.width / 2);
    }
}

TEST(Tokenizer, SingleByteCharacterSet) {
    // windows-1252: 0xE9 is "é", a letter; 0xA0 a no-break space.
    Charset const* cp1252 = tarvokit::GetCharsetByWindowsCodepage(1252);
    ASSERT_NE(cp1252, nullptr);
    // The literal is split before the 1 because a hex escape would otherwise take that digit as
    // part of itself.
    std::string text = "caf\xE9 \xA0" "1";
    std::vector<token_st> out;
    tarvokit::tokenize(text.data(), text.data() + text.size(), cp1252, &out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, 1024);
    EXPECT_EQ(out[0].byte_length, 4);
    // The plain blank starts the run and the no-break space continues it, so the two bytes form
    // one token, as in the UTF-8 case above.
    EXPECT_EQ(out[1].kind, 32);
    EXPECT_EQ(out[1].byte_length, 2);
    EXPECT_EQ(out[2].kind, 1028);
}

}  // namespace
