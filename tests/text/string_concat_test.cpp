// Joining texts: String::add/concat, Concat and StringBuilder.
#include <gtest/gtest.h>

#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/string.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

TEST(StringConcat, AddPicksTheCharacterSetOfTheResult) {
    struct {
        String a, b;
        char const* hex;
        Charset const* charset;
    } const cases[] = {
        {text("ab"), text("cd"), "61 62 63 64", Charset::utf8},
        // The argument is converted into the first operand's set.
        {text("a"), text("é", "windows-1252"), "61 C3 A9", Charset::utf8},
        // iso-8859-1 cannot hold €: the second operand's set can.
        {text("é", "iso-8859-1"), text("€"), "C3 A9 E2 82 AC", Charset::utf8},
        // Binary bytes stay as they are, under the nocptrans twin.
        {text("abc"), bytes("FF FE", nullptr), "61 62 63 FF FE", GetCharsetByCSID(36 | 0x10000)},
        {bytes("FF FE", nullptr), text("abc"), "FF FE 61 62 63", Charset::binary},
        {text(""), text("", "windows-1252"), "", Charset::utf8},
        // Neither Latin-1 nor windows-1251 holds both: the fallback does.
        {text("é", "iso-8859-1"), text("ж", "windows-1251"), "C3 A9 D0 B6", Charset::utf8},
    };
    for (auto const& c : cases) {
        String a = c.a;
        a.add(c.b);
        EXPECT_EQ(to_hex(a), c.hex);
        EXPECT_EQ(a.get_charset(), c.charset) << c.hex;
    }
    String a = text("x", "utf-16le");
    String b = text("y");
    a.add(&b);
    EXPECT_EQ(utf8(a), "xy");
    EXPECT_EQ(a.get_charset(), Charset::utf16le);
}

TEST(StringConcat, NoCharacterSetHoldsBoth) {
    String a = text("é", "iso-8859-1"), b = text("ж", "windows-1251");
    EXPECT_THROW(String::concat(a, b, cs("ascii")), cstran_chars_lost);
    EXPECT_EQ(to_hex(a), "E9");  // operands unchanged
}

TEST(StringConcat, ConcatEstimatesAndJoinsOnce) {
    Concat c;
    c.append(text("ab"));
    c.append(text("éé", "windows-1252"));
    EXPECT_EQ(c.get_target(), Charset::utf8);
    EXPECT_EQ(c.get_size(), 2u + 2u * 4u);
    String out = c.to_string(false);
    EXPECT_EQ(out.get_charset(), Charset::utf8);
    EXPECT_EQ(str(out), "abéé");
}

TEST(StringConcat, ConcatSwitchesTargetWhenAPartDoesNotFit) {
    Concat c(Charset::ascii);
    String e = text("é");
    c.append(e);
    String out = c.to_string(false);
    EXPECT_EQ(c.get_target(), Charset::utf8);
    EXPECT_EQ(str(out), "é");
    // The target is now the part's own set: the part comes back shared.
    String again = c.to_string(false);
    EXPECT_EQ(again.buffer(), e.buffer());

    // No part's set holds everything: UTF-16LE does.
    Concat mixed;
    mixed.append(text("é", "iso-8859-1"));
    mixed.append(text("ж", "windows-1251"));
    String joined = mixed.to_string(false);
    EXPECT_EQ(joined.get_charset(), Charset::utf16le);
    EXPECT_EQ(utf8(joined), "éж");
}

TEST(StringConcat, ConcatTerminatesWithTheTargetsWidth) {
    Concat c;
    c.append(text("a", "utf-16le"));
    c.append(text("b", "utf-16le"));
    String out = c.to_string(true);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(to_hex(out.read(), 6), "61 00 62 00 00 00");

    Concat empty;
    String nothing = empty.to_string(true);
    EXPECT_EQ(nothing.size(), 0u);
    EXPECT_EQ(nothing.get_charset(), Charset::ascii);
    Concat targeted(Charset::utf32le);
    EXPECT_EQ(targeted.to_string(false).get_charset(), Charset::utf32le);
}

TEST(StringConcat, BuilderJoinsUtf8Literals) {
    StringBuilder b;
    b << "abc" << "def";
    String out = b.to_string(false);
    EXPECT_EQ(out.get_charset(), Charset::utf8);
    EXPECT_EQ(str(out), "abcdef");
}
