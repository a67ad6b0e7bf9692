// STR(), VAL() and TRANSFORM() through their rows: widths, decimals giving
// way, the exponent form, asterisks, the session's decimal point, VAL's
// exact decimals and TRANSFORM's digit positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "row_fixture.h"
#include "tarvokit/charset.h"
#include "tarvokit/string.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

struct Row {
    char const* name;
    std::vector<Arg> args;
    char const* expected;
};

struct NumberText : RowFixture {
    void check(std::vector<Row> const& rows) {
        // Rows are numbered from 0 in the failure message, by the distance of the row from the
        // start of the vector.
        for (Row const& r : rows)
            EXPECT_EQ(call(r.name, r.args), r.expected) << r.name << " row " << (&r - rows.data());
    }
    // The point is stored as a code point and as UTF-8 bytes, and the two must name the same
    // character. The copy includes the ending NUL, so the bytes and the NUL have to fit the field.
    void set_point(char const* utf8, char32_t c) {
        settings().point = c;
        std::strcpy(settings().point_bytes, utf8);
    }
};

TEST_F(NumberText, StrFitsNumbersIntoTheirWidth) {
    // The width is 10 and the decimals 0 when not given. Decimals give way before asterisks
    // appear: 123.456 in width 5 becomes 123.5. The zero before the point goes before a decimal
    // does, so 0.5 in width 3 is .50. Rounding comes first: 99.96 with one decimal would be 100.0,
    // too wide for 4, and becomes 100. Halves round away from zero, and a result of zero loses its
    // sign.
    check({
        {"str", {N(123.456), I(7), I(2)}, "C: 123.46"},
        {"str", {N(123.456), I(5), I(2)}, "C:123.5"},
        {"str", {I(123456), I(5)}, "C:*****"},
        {"str", {I(-5)}, "C:        -5"},
        {"str", {N(0.5), I(6), I(2)}, "C:  0.50"},
        {"str", {N(0.5), I(3), I(2)}, "C:.50"},
        {"str", {N(-0.5), I(5), I(2)}, "C:-0.50"},
        {"str", {N(-0.5), I(4), I(2)}, "C:-.50"},
        {"str", {I(0), I(4)}, "C:   0"},
        {"str", {N(0.0), I(6), I(2)}, "C:  0.00"},
        {"str", {N(-0.2), I(3)}, "C:  0"},
        {"str", {N(2.5)}, "C:         3"},
        {"str", {N(-2.5), I(3)}, "C: -3"},
        {"str", {I(7), I(6), I(2)}, "C:  7.00"},
        {"str", {I(INT64_MIN), I(20)}, "C:-9223372036854775808"},
        {"str", {N(99.96), I(4), I(1)}, "C: 100"},
        {"str", {N(1.5), I(6), I(-1)}, "C:     2"},
        {"str", {I(5), I(0)}, "C:"},
        {"str", {I(5), I(-3)}, "C:"},
        {"str", {N(1.5), I(4), I(30)}, "C:1.50"},
    });
}

TEST_F(NumberText, StrOfCurrencyIsExact) {
    // Amounts are whole ten-thousandths, so 12345678 is 1234.5678. The largest one has more digits
    // than a double can hold, so going through a double would spoil its last decimals.
    check({
        {"str", {Y(12345678), I(10), I(4)}, "C: 1234.5678"},
        {"str", {Y(12345678), I(10), I(2)}, "C:   1234.57"},
        {"str", {Y(-5000), I(6), I(2)}, "C: -0.50"},
        {"str", {Y(15000), I(8), I(6)}, "C:1.500000"},
        {"str", {Y(INT64_MAX), I(25), I(4)}, "C:     922337203685477.5807"},
        {"str", {Y(INT64_MAX), I(6)}, "C:******"},
    });
}

TEST_F(NumberText, StrFallsBackToTheExponentForm) {
    // The mantissa takes the decimals that the width leaves. In width 10, 1.5000E+20 has four; a
    // third exponent digit or a minus sign costs one each.
    check({
        {"str", {N(1.5e20), I(10)}, "C:1.5000E+20"},
        {"str", {N(1e200), I(10)}, "C:1.000E+200"},
        {"str", {N(1e20), I(6)}, "C:******"},
        {"str", {N(-1.5e20), I(12)}, "C:-1.50000E+20"},
        {"str", {N(1.5e20), I(14)}, "C:1.50000000E+20"},
    });
}

TEST_F(NumberText, StrOfInfinityAndNanKeepsItsWidth) {
    for (double x : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        for (int64_t width : {1, 5, 12}) {
            // Only the length is checked, so the text shown for these values may change as long as
            // it fills the width exactly.
            ASSERT_EQ(keep("str", {N(x), I(width), I(2)}), 0) << x;
            EXPECT_EQ(bytes().size(), static_cast<size_t>(width)) << x << " " << bytes();
        }
    }
}

TEST_F(NumberText, StrUsesTheSessionsPoint) {
    set_point(",", U',');
    EXPECT_EQ(call("str", {N(1.5), I(5), I(1)}), "C:  1,5");
    EXPECT_EQ(call("str", {N(1.5e20), I(10)}), "C:1,5000E+20");
    // The middle dot is one character but two bytes. The width counts characters, so width 5 gives
    // two blanks, 1, the dot and 5, which is six bytes.
    set_point("\xC2\xB7", U'\u00B7');
    ASSERT_EQ(keep("str", {N(1.5), I(5), I(1)}), 0);
    EXPECT_EQ(bytes(), "  1\xC2\xB7" "5");
    EXPECT_EQ(last.string().get_charset(), Charset::utf8);
    set_point(".", U'.');
    ASSERT_EQ(keep("str", {N(1.5), I(5), I(1)}), 0);
    // The result is marked as UTF-8 only when the point needs it; with a plain point it is ASCII
    // again.
    EXPECT_EQ(last.string().get_charset(), Charset::ascii);
}

TEST_F(NumberText, StrRejectsWhatIsNoNumber) {
    // A null gives null back, while other types that are not numbers raise the error.
    check({
        {"str", {C("x")}, "error 11"},
        {"str", {L(true)}, "error 11"},
        {"str", {Null()}, "X"},
    });
}

TEST_F(NumberText, ValReadsTheNumberAtTheStart) {
    // Blanks are skipped before the sign and after it, and an exponent is not read, so 1e3 is 1.
    // The largest 64-bit integer is still an integer, and one more raises error 39.
    check({
        {"val", {C("  -12abc")}, "I:-12"},
        {"val", {C("1e3")}, "I:1"},
        {"val", {C("")}, "I:0"},
        {"val", {C("-")}, "I:0"},
        {"val", {C("- 7")}, "I:-7"},
        {"val", {C("3.")}, "I:3"},
        {"val", {C("9223372036854775807")}, "I:9223372036854775807"},
        {"val", {C("9223372036854775808")}, "error 39"},
        {"val", {C("1.12345678901234567890")}, "error 39"},
        {"val", {I(5)}, "error 11"},
        {"val", {Null()}, "X"},
    });
    ASSERT_EQ(keep("val", {C("1.50")}), 0);
    EXPECT_EQ(last.type, type_numeric);
    EXPECT_EQ(last.n.value, 1.5);
    // Every digit after the point counts, the trailing zero too.
    EXPECT_EQ(last.n.decimals, 2u);
    ASSERT_EQ(keep("val", {C("-0.05")}), 0);
    // The whole part is zero and cannot carry the minus, so the sign has to be remembered apart
    // from it.
    EXPECT_EQ(last.n.value, -0.05);
    set_point(",", U',');
    ASSERT_EQ(keep("val", {C("1,5")}), 0);
    EXPECT_EQ(last.n.value, 1.5);
    EXPECT_EQ(last.n.decimals, 1u);
    // With a comma as the point, the dot ends the number.
    EXPECT_EQ(call("val", {C("1.5")}), "I:1");
}

// VAL reads UTF-8, ASCII and table-decoded single-byte text by its bytes:
// each must answer as the character walk does for the same text in
// UTF-16, bytes beyond ASCII and the session's point included.
TEST_F(NumberText, ValReadsEverySetAsTheCharacterWalk) {
    Charset const* latin1 = GetCharsetByWindowsCodepage(1252);
    ASSERT_NE(latin1, nullptr);
    std::string const zeros(60, '0');
    char const* const texts[] = {"  12345.678", "-0.5", " - 3.25x", "12.", "7\xA0" "8", "1\xE9" "2",
                                 "\t5", "0.000", "", "  ", "42,5", "-", "3.1.4"};
    for (char32_t point : {U'.', U','}) {
        set_point(point == U'.' ? "." : ",", point);
        std::vector<std::string> inputs(std::begin(texts), std::end(texts));
        inputs.push_back("1." + zeros + "5");
        for (std::string const& text : inputs) {
            // The text is converted to UTF-16 to get the reference answer. The other sets are
            // compared with that and not with fixed values, so an error common to all would go
            // unseen; the fixed values after the loops cover that.
            String wide = String::fromBytes(text.data(), text.size(), latin1);
            wide.convert(Charset::utf16le);
            std::string walked = call("val", {Cs(std::string(wide.read(), wide.size()), Charset::utf16le)});
            EXPECT_EQ(call("val", {Cs(text, latin1)}), walked) << text;
            String u8 = String::fromBytes(text.data(), text.size(), latin1);
            u8.convert(Charset::utf8);
            EXPECT_EQ(call("val", {Cs(std::string(u8.read(), u8.size()), Charset::utf8)}), walked) << text;
            // Texts with bytes beyond ASCII cannot be given as ASCII and are left out for that set
            // only.
            if (text.find_first_of("\xA0\xE9") == std::string::npos) {
                EXPECT_EQ(call("val", {Cs(text, Charset::ascii)}), walked) << text;
            }
        }
    }
    // Sixty zeros before the last digit: the value is read from all of them.
    set_point(".", U'.');
    ASSERT_EQ(keep("val", {Cs("1." + zeros + "5", Charset::utf8)}), 0);
    // The last digit adds 5e-61, far below what a double near 1 can tell apart, yet all 61
    // decimals are counted.
    EXPECT_EQ(last.n.value, 1.0);
    EXPECT_EQ(last.n.decimals, 61u);
    ASSERT_EQ(keep("val", {C("-12345.678")}), 0);
    EXPECT_EQ(last.n.value, -12345.678);
}

TEST_F(NumberText, TransformFillsDigitPositions) {
    // The sign takes a position like a digit: -42 fills four places as -042, and -123 does not fit
    // into three. A picture too short gives asterisks, not a cut number.
    check({
        {"transform", {I(42), C("@L 9999")}, "C:0042"},
        {"transform", {I(-42), C("@L 9999")}, "C:-042"},
        {"transform", {I(-42), C("9999")}, "C: -42"},
        {"transform", {I(12345), C("999")}, "C:***"},
        {"transform", {I(-123), C("999")}, "C:***"},
        {"transform", {I(-123), C("@L 999")}, "C:***"},
        {"transform", {I(7), C("99.99")}, "C: 7.00"},
        {"transform", {I(1234), C("9,999")}, "C:1,234"},
        {"transform", {I(0), C("##")}, "C: 0"},
        {"transform", {Nd(1.5, 1), C("99.99")}, "C:1.5"},
        {"transform", {I(42), Null()}, "C:42"},
        {"transform", {I(1), C("@Z 9")}, "error 1001"},
        {"transform", {N(1.5), C("@R 9")}, "error 1001"},
    });
    // More positions than a machine word has digits.
    std::string picture(25, '9');
    // 22 blanks and three digits make the 25 positions.
    std::string expected = "C:" + std::string(22, ' ') + "123";
    EXPECT_EQ(call("transform", {I(123), C(picture.c_str())}), expected);
    // The largest 64-bit integer has 19 digits, so 38 positions leave 19 leading zeros.
    std::string zeros = "C:" + std::string(19, '0') + "9223372036854775807";
    EXPECT_EQ(call("transform", {I(INT64_MAX), C(("@L " + std::string(38, '#')).c_str())}), zeros);
}

TEST_F(NumberText, TransformWithoutPictureUsesTheSessionsText) {
    set_point(",", U',');
    EXPECT_EQ(call("transform", {Nd(1.25, 2)}), "C:1,25");
    EXPECT_EQ(call("transform", {C("abc")}), "C:abc");
}

TEST_F(NumberText, TransformKeepsThePicturesCharacterSet) {
    ASSERT_EQ(keep("transform", {I(5), Cs("\xA4 99", get_charset_by_name("windows-1252"))}), 0);
    // The sign keeps its single byte, where UTF-8 would need two. The blank after it comes from
    // the picture, and the next one is the unused first digit position.
    EXPECT_EQ(bytes(), "\xA4  5");
}

}  // namespace
