// Trimming, the blank test and case mapping of String.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Runs short texts through the trims, the blank test and case mapping, and compares the bytes that
// remain. Op lets a table row name a trim, which apply then performs in place. Trims by a set of
// texts fetch their candidates through the callbacks first_text and next_text, which share a
// cursor in the TrimTexts passed as context. Expectations are mostly UTF-8 or hex, so one row can
// be checked in several character sets.
enum Op { LTRIM, RTRIM, ALLTRIM, CLASSIC_SPACE, CLASSIC_TAB, CLASSIC_SPACE_OR_TAB, RTRIM_ENDL };

// There is no default case, so an Op added without a case here would leave the text as it was.
void apply(String& s, Op op) {
    switch (op) {
    case LTRIM: s.ltrim(); break;
    case RTRIM: s.rtrim(); break;
    case ALLTRIM: s.alltrim(); break;
    case CLASSIC_SPACE: s.ltrim_classic_space(); break;
    case CLASSIC_TAB: s.ltrim_classic_tab(); break;
    case CLASSIC_SPACE_OR_TAB: s.ltrim_classic_space_or_tab(); break;
    case RTRIM_ENDL: s.rtrim_endl(); break;
    }
}

// The cursor next is part of the set, so one set can serve several trims in turn but not two walks
// at the same time.
struct TrimTexts {
    std::vector<String> texts;
    size_t next = 0;
};
String const* first_text(void* ctx) {
    auto* t = static_cast<TrimTexts*>(ctx);
    t->next = 0;
    // Rewinds the cursor and leaves it at 1, so that next_text goes on with the second text; an
    // empty set answers null at once.
    return t->texts.empty() ? nullptr : &t->texts[t->next++];
}
String const* next_text(void* ctx) {
    auto* t = static_cast<TrimTexts*>(ctx);
    // Null ends the walk. The pointer leads into the vector, so texts must not grow or shrink
    // during a trim.
    return t->next < t->texts.size() ? &t->texts[t->next++] : nullptr;
}

}  // namespace

TEST(StringTrim, BlanksAndLineEnds) {
    // The RTRIM_ENDL rows take off one line end, with \r\n or \n\r counting as one, so "a\n\n"
    // keeps its first \n. A blank after the line end goes too, while one before it stays.
    struct { Op op; char const* in; char const* out; } const cases[] = {
        {ALLTRIM, " \ta\xC2\xA0 ", "a"},  // U+00A0 is a space separator
        {LTRIM, " \t a b ", "a b "},
        {RTRIM, " a b \t", " a b"},
        {RTRIM, "a\n", "a\n"},            // line ends are not blank
        {ALLTRIM, "   ", ""},
        {ALLTRIM, "", ""},
        {CLASSIC_SPACE, "\t a", "\t a"},
        {CLASSIC_SPACE, "  \ta", "\ta"},
        {CLASSIC_TAB, "\t\t a", " a"},
        {CLASSIC_SPACE_OR_TAB, "\t a", "a"},
        {CLASSIC_SPACE_OR_TAB, "\xC2\xA0" "a", "\xC2\xA0" "a"},
        {RTRIM_ENDL, "a\r\n", "a"},
        {RTRIM_ENDL, "a\n\r", "a"},
        {RTRIM_ENDL, "a\n\n", "a\n"},
        {RTRIM_ENDL, "a\r\r", "a\r"},
        {RTRIM_ENDL, "a\n ", "a"},
        {RTRIM_ENDL, "a \r", "a "},
        {RTRIM_ENDL, "\n", ""},
        {RTRIM_ENDL, "a", "a"},
    };
    // The helper text() converts with CstranStop, so a new row should use only characters that
    // windows-1252 also has.
    for (char const* charset : {"utf-8", "utf-16le", "windows-1252"}) {
        for (auto const& c : cases) {
            String s = text(c.in, charset);
            // Remembered before the trim, so that even a row trimmed to nothing must still hold
            // its old buffer.
            StringBuffer const* before = s.buffer();
            apply(s, c.op);
            EXPECT_EQ(utf8(s), c.out) << charset << " op " << c.op << " on [" << c.in << "]";
            EXPECT_EQ(s.buffer(), before);  // trimming only moves the view
        }
    }
}

// A malformed unit stops a trim just as a letter would: "20 E2 82 20" loses its last 20 and keeps
// the rest. The leading 20 stays because only rtrim runs.
TEST(StringTrim, InvalidUnitsAreNotBlank) {
    struct { char const* hex; char const* charset; char const* trimmed; } const cases[] = {
        {"20 FF 20", "utf-8", "20 FF"},
        {"61 20 FF", "utf-8", "61 20 FF"},
        {"20 E2 82 20", "utf-8", "20 E2 82"},   // truncated sequence
        {"20 00 00 DC 20 00", "utf-16le", "20 00 00 DC"},  // lone trail surrogate
        {"20 81 20", "windows-1252", "20 81"},  // undefined byte
    };
    for (auto const& c : cases) {
        String s = bytes(c.hex, c.charset);
        s.rtrim();
        EXPECT_EQ(to_hex(s), c.trimmed) << c.hex;
        // Builds the string again because s is already trimmed; one malformed unit among blanks
        // makes the text not empty.
        EXPECT_FALSE(bytes(c.hex, c.charset).is_empty()) << c.hex;
    }
    // Only the closing 0D 0A goes; FF shields the 0A in front of it.
    String endl = bytes("0A FF 0D 0A", "utf-8");
    endl.rtrim_endl();
    EXPECT_EQ(to_hex(endl), "0A FF");
}

TEST(StringTrim, LeadingRepetitionsOfAText) {
    // Whole copies are removed one after another: "ababc" loses "ab" twice and leaves "c".
    String s = text("ababc");
    s.ltrim(text("ab"));
    EXPECT_EQ(str(s), "c");

    // An empty trim text takes nothing off, so repeating it could never finish; the text must come
    // back unchanged.
    String same = text("ababc");
    same.ltrim(text(""));
    EXPECT_EQ(str(same), "ababc");

    // The trim text may be in another character set; case matters.
    String w = text("ééAé", "windows-1252");
    // Each é is one byte in the text and two in the trim text, so the match has to go by
    // character. It stops at A, which keeps the last é.
    w.ltrim(text("é", "utf-16le"));
    EXPECT_EQ(utf8(w), "Aé");
    String cased = text("ABab");
    cased.ltrim(text("ab"));
    EXPECT_EQ(str(cased), "ABab");

    String all = text("xxxx");
    all.ltrim(text("xx"));
    EXPECT_EQ(all.size(), 0u);
}

// The whole set is tried again after each removal. From the end, "aXYzxy" loses "xy", then "z",
// then "XY", which matches "xy" only when case is ignored.
TEST(StringTrim, SetsOfTrimTextsUnderACollation) {
    TrimTexts set{{text("xy"), text("z")}};
    String s = text("aXYzxy");
    s.rtrim(Collation::unicode_machine_ci, first_text, next_text, &set);
    EXPECT_EQ(str(s), "a");

    String sensitive = text("aXYzxy");
    sensitive.rtrim(Collation::unicode_machine, first_text, next_text, &set);
    EXPECT_EQ(str(sensitive), "aXY");

    String front = text("zXyZbz", "utf-16le");
    front.ltrim(Collation::unicode_machine_ci, first_text, next_text, &set);
    EXPECT_EQ(utf8(front), "bz");

    // The empty text comes first in the set and must be passed over, not end the walk, or é would
    // never be tried.
    TrimTexts with_empty{{text(""), text("é", "windows-1252")}};
    String e = text("ééx");
    e.ltrim(Collation::unicode_machine, first_text, next_text, &with_empty);
    EXPECT_EQ(str(e), "x");

    String whole = text("zz");
    whole.ltrim(Collation::unicode_machine, first_text, next_text, &set);
    EXPECT_EQ(whole.size(), 0u);
    String shorter = text("x");  // the trim text runs past the end: no match
    shorter.rtrim(Collation::unicode_machine, first_text, next_text, &set);
    EXPECT_EQ(str(shorter), "x");
}

// Line ends, \v and \f count as blank here, although rtrim leaves the \n of "a\n" in place.
TEST(StringTrim, IsEmpty) {
    struct { char const* in; bool empty; } const cases[] = {
        {"", true}, {" \n\t", true}, {"\r\n \v\f", true}, {"\xC2\xA0" "a", false}, {"a ", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(text(c.in).is_empty(), c.empty) << c.in;
        EXPECT_EQ(text(c.in, "utf-16le").is_empty(), c.empty) << c.in;
    }
    EXPECT_FALSE(bytes("20 FF", "utf-8").is_empty());
}

// Mapping goes character by character, so ß, which has no single capital in the simple mapping,
// stays as it is. The ÿ row works because windows-1252 also holds Ÿ.
TEST(StringCase, MapsCodePointsInTheTextsOwnSet) {
    struct { char const* in; char const* charset; char const* upper; char const* lower; } const cases[] = {
        {"straße", "windows-1252", "STRAßE", "straße"},
        {"Élan Ä", "utf-16le", "ÉLAN Ä", "élan ä"},
        {"ÿ", "windows-1252", "Ÿ", "ÿ"},
        {"Ωmega", "utf-32le", "ΩMEGA", "ωmega"},
        {"", "utf-8", "", ""},
    };
    for (auto const& c : cases) {
        String s = text(c.in, c.charset);
        String u = s.upper(), l = s.lower();
        EXPECT_EQ(u.get_charset(), s.get_charset());
        EXPECT_EQ(utf8(u), c.upper) << c.in;
        EXPECT_EQ(utf8(l), c.lower) << c.in;
    }
    // ISO-8859-1 lacks Ÿ: ÿ keeps its case rather than becoming 0x1A.
    String latin = text("ÿ", "iso-8859-1");
    EXPECT_EQ(to_hex(latin.upper()), "FF");
    EXPECT_EQ(utf8(text("straße", "windows-1252")), "straße") << "source unchanged";
}

// Without a character set only ASCII letters change: 61 becomes 41 and 7A becomes 5A, while E9 and
// FF stay. The 00 in the middle does not end the text.
TEST(StringCase, BinaryTextKeepsOneBytePerByte) {
    String bin = bytes("61 42 E9 00 7A FF", nullptr);
    String u = bin.upper(), l = bin.lower();
    EXPECT_EQ(u.get_charset(), Charset::binary);
    EXPECT_EQ(to_hex(u), "41 42 E9 00 5A FF");
    EXPECT_EQ(to_hex(l), "61 62 E9 00 7A FF");
    EXPECT_EQ(to_hex(bin), "61 42 E9 00 7A FF");
}
