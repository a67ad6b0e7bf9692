// Joining texts: String::add/concat, Concat and StringBuilder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/string.h"
#include "text/charset_impl.h"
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

namespace {

// The join as every character set pair made it before bytes were kept as
// they are: same set or nocptrans bytes joined, else both texts converted,
// in stop mode, into the first set of a's, b's and UTF-8 that holds both.
// Null when none does.
bool converted_size(String const& s, Charset const* cs, size_t* n) {
    *n = 0;
    return s.get_charset()->calculate(s.read(), s.end(), cs, n, CstranStop) == 0;
}

bool convert_into(String const& s, char** dst, char const* end, Charset const* cs) {
    char const* src = s.read();
    return s.get_charset()->convert(&src, s.end(), dst, end, cs, CstranStop) == 0 && src == s.end();
}

std::optional<String> converting_join(String const& a, String const& b) {
    Charset const* a_cs = a.get_charset();
    Charset const* b_cs = b.get_charset();
    auto bytes_in = [&](Charset const* cs) {
        std::string joined = str(a) + str(b);
        return String::fromBytes(joined.data(), joined.size(), cs);
    };
    if (a_cs == b_cs || a_cs->is_nocptrans()) return bytes_in(a_cs);
    if (b_cs->is_nocptrans()) return bytes_in(GetCharsetByCSID(a_cs->get_row().csid | 0x10000));
    for (Charset const* cs : {a_cs, b_cs, Charset::utf8}) {
        size_t na, nb;
        if (!converted_size(a, cs, &na) || !converted_size(b, cs, &nb)) continue;
        String out(na + nb, cs);
        char* dst = na + nb > 0 ? out.write() : nullptr;
        if (convert_into(a, &dst, dst + na + nb, cs) && convert_into(b, &dst, dst + nb, cs))
            return out;
    }
    return std::nullopt;
}

std::string label(String const& s) {
    Charset const* cs = s.get_charset();
    return std::string(cs->get_row().name) + (cs->is_nocptrans() ? " nocptrans" : "");
}

// The text of a join, or "lost" when it threw.
std::string joined(String const& a, String const& b, bool by_add) {
    try {
        String out = a;
        if (by_add) out.add(&b);
        else out = String::concat(a, b, Charset::utf8);
        return to_hex(out) + " / " + label(out);
    } catch (cstran_chars_lost const&) {
        return "lost";
    }
}

std::string expected(String const& a, String const& b) {
    std::optional<String> out = converting_join(a, b);
    return out ? to_hex(*out) + " / " + label(*out) : "lost";
}

// A private copy: add() may then grow it in place.
String own(String const& s) { return String::fromBytes(s.read(), s.size(), s.get_charset()); }

}  // namespace

// Keeping bytes as they are changes no result: for every pair of valid
// texts of the kinds a program joins (literals, STR() in ASCII, CHR() and
// fields in windows-1252 with and without high bytes, other one-byte sets,
// binary, UTF-16), add() and concat() give the bytes and the set that
// converting both texts gave, once on a fresh text and once more onto the
// grown result (the in-place path).
std::vector<String> join_samples() {
    return {
        text(""),
        text("ab"),
        text("é€"),
        text("12", "ascii"),
        text("xy", "windows-1252"),
        text("é€", "windows-1252"),
        text("é", "iso-8859-1"),
        text("ж", "windows-1251"),
        text("Ωa", "windows-1253"),
        text("AB", "ibm-37"),
        bytes("FF 41", nullptr),
        text("ab", "utf-16le"),
        text("aж", "utf-16le"),
    };
}

std::string pair_label(String const& a, String const& b) {
    return to_hex(a) + " (" + label(a) + ") + " + to_hex(b) + " (" + label(b) + ")";
}

TEST(StringConcat, KeepingBytesGivesTheResultsOfConvertingBoth) {
    std::vector<String> const samples = join_samples();
    int compared = 0;
    for (String const& a : samples) {
        for (String const& b : samples) {
            std::string what = pair_label(a, b);
            std::string want = expected(a, b);
            EXPECT_EQ(joined(a, b, true), want) << what;
            EXPECT_EQ(joined(own(a), b, true), want) << what;
            EXPECT_EQ(joined(a, b, false), want) << what;
            if (want == "lost") continue;
            String grown = own(a);
            grown.add(&b);
            EXPECT_EQ(joined(grown, b, true), expected(*converting_join(a, b), b)) << what << " twice";
            ++compared;
        }
    }
    EXPECT_GT(compared, 120);
}

// add_past on a copy of a variable's text: the copy grows in place past
// the end of the text the variable keeps, with add()'s bytes and set, the
// variable's text unchanged; a join that fails changes neither. With a
// third holder of the buffer, or a holder that sees more of it, the copy
// moves to a buffer of its own.
TEST(StringConcat, AddPastGrowsACopyPastTheHoldersEnd) {
    std::vector<String> const samples = join_samples();
    for (String const& a : samples) {
        for (String const& b : samples) {
            String held = own(a);
            held.add(&a);  // room past the end, as a grown variable has
            std::string what = pair_label(held, b);
            std::string want = expected(held, b);
            std::string before = to_hex(held) + " / " + label(held);
            String copy = held;
            try {
                copy.add_past(&b, held);
                EXPECT_EQ(to_hex(copy) + " / " + label(copy), want) << what;
            } catch (cstran_chars_lost const&) {
                EXPECT_EQ(want, "lost") << what;
                EXPECT_EQ(copy.read(), held.read()) << what;
                EXPECT_EQ(copy.size(), held.size()) << what;
            }
            EXPECT_EQ(to_hex(held) + " / " + label(held), before) << what;
        }
    }
    String held = own(text("abc"));
    held.add(text("d"));
    String copy = held;
    String const xy = text("xy");
    copy.add_past(&xy, held);
    EXPECT_EQ(copy.read(), held.read());  // in place
    EXPECT_EQ(utf8(copy), "abcdxy");
    EXPECT_EQ(utf8(held), "abcd");
    String third = held;
    String shared = held;
    String const zz = text("zz");
    shared.add_past(&zz, held);
    EXPECT_NE(shared.read(), held.read());
    EXPECT_EQ(utf8(shared), "abcdzz");
    EXPECT_EQ(utf8(copy), "abcdxy");
    // The holder's text goes on past the copy's end: those bytes stay.
    String longer = own(text("abcde"));
    longer.add(text("f"));
    String start = longer.substr(0, 2);
    String const bang = text("!");
    start.add_past(&bang, longer);
    EXPECT_EQ(utf8(start), "ab!");
    EXPECT_EQ(utf8(longer), "abcdef");
}

// A text that joins by copying keeps invalid bytes too, as texts of one set
// always have: UTF-8 with a stray byte plus ASCII digits.
TEST(StringConcat, ATextInTheResultsSetIsCopiedAsItStands) {
    String a = bytes("61 FF", "utf-8");
    a.add(text("12", "ascii"));
    EXPECT_EQ(to_hex(a), "61 FF 31 32");
    EXPECT_EQ(a.get_charset(), Charset::utf8);
}

namespace {

// UTF-8 that counts the bytes it decodes: converting the accumulated text
// again on a join would show in the count.
class CountingUtf8 final : public _ICUConverterCharset {
public:
    CountingUtf8() : _ICUConverterCharset(Charset::utf8->get_row(), false) {}
    CstranError out(char const** src, char const* src_end, char16_t** dst,
                    char16_t const* dst_end) const override {
        decoded += static_cast<size_t>(src_end - *src);
        return _ICUConverterCharset::out(src, src_end, dst, dst_end);
    }
    mutable size_t decoded = 0;
};

}  // namespace

// `s = s + x` over every mix of literal (UTF-8), STR() (ASCII), CHR() and
// field text (windows-1252, with and without high bytes): the accumulated
// text is never decoded again and moves to a new buffer only a logarithmic
// number of times, whichever set it started in.
TEST(StringConcat, RepeatedAppendsConvertOnlyTheAppendedText) {
    CountingUtf8 counting;
    String const pieces[] = {
        text("     12345", "ascii"), text("x"), text("é"),
        text("ab", "windows-1252"), text("é", "windows-1252"),
    };
    for (Charset const* start : {static_cast<Charset const*>(&counting), cs("windows-1252"),
                                 Charset::ascii, Charset::utf8}) {
        String s = String::fromBytes("a", 1, start);
        std::string want = "a";
        StringBuffer const* buffer = s.buffer();
        int moves = 0;
        for (int i = 0; i < 20000; ++i) {
            String const& piece = pieces[i % 5];
            s.add(&piece);
            want += utf8(piece);
            if (s.buffer() != buffer) ++moves;
            buffer = s.buffer();
        }
        std::string what = start->get_row().name;
        if (start == &counting) {
            EXPECT_EQ(counting.decoded, 0u);
        }
        EXPECT_LE(moves, 30) << what;
        EXPECT_EQ(utf8(s), want) << what;
        // ASCII cannot hold the é of the third piece: the text moves once
        // into that piece's set, and stays there.
        Charset const* result = start == Charset::ascii ? Charset::utf8 : start;
        EXPECT_EQ(s.get_charset(), result) << what;
    }
}
