// The value tests, choices, comparisons and type changes through their
// rows: VARTYPE, ISNULL, EMPTY, IIF, NVL, EVL, INLIST, BETWEEN, MIN, MAX,
// CAST, CREATEBINARY and BINTOC, and the result-type hooks of the text
// functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/builtin_tables.h"
#include "row_fixture.h"
#include "tarvokit/plugin.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// The expected text is a type letter, a colon and the value, as in "I:5", with "X" for a null
// result and "error N" for a raised error.
struct Row {
    char const* name;
    std::vector<Arg> args;
    char const* expected;
};

struct Values : RowFixture {
    // Rows run in order under the settings the test has made so far. A failure names the row by
    // its position, which the address of r gives only because r is a reference into the vector.
    void check(std::vector<Row> const& rows) {
        for (Row const& r : rows)
            EXPECT_EQ(call(r.name, r.args), r.expected) << r.name << " row " << (&r - rows.data());
    }
    // Shows the bytes of the last result, so it belongs after a keep(). The unsigned char matters:
    // byte 0x80 as a negative char would index before the digits.
    std::string hex() const {
        static char const digits[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : bytes()) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
};

TEST_F(Values, TypesNullsAndEmptiness) {
    // VARTYPE answers "X" as text for a null, while EMPTY says false, since a null is not an empty
    // value. Y() takes ten-thousandths, so Y(10000) is one unit of currency.
    check({
        {"vartype", {Null()}, "C:X"},
        {"vartype", {I(1)}, "C:N"},
        {"vartype", {N(1.5)}, "C:N"},
        {"vartype", {Y(10000)}, "C:Y"},
        {"vartype", {C("a")}, "C:C"},
        {"vartype", {Cs("a", Charset::binary)}, "C:Q"},
        {"vartype", {L(false)}, "C:L"},
        {"isnull", {Null()}, "L:.T."},
        {"isnull", {I(0)}, "L:.F."},
        {"empty", {I(0)}, "L:.T."},
        {"empty", {C(" \t")}, "L:.T."},
        {"empty", {C(" x")}, "L:.F."},
        {"empty", {Null()}, "L:.F."},
        {"empty", {L(false)}, "L:.T."},
        {"empty", {Y(0)}, "L:.T."},
    });
    // The null sits in a variable passed by reference, so ISNULL has to look through the reference
    // at the value behind it.
    Variant target;
    target.set_null();
    EXPECT_EQ(call("isnull", {Ref(&target)}), "L:.T.");
}

TEST_F(Values, Choices) {
    // Only a logical true selects the first choice of IIF: a null and the integer 1 both fall to
    // the second without an error. NVL replaces a null and keeps a zero, and EVL does the
    // opposite, so EVL hands a null first argument back.
    check({
        {"iif", {L(true), I(1), I(2)}, "I:1"},
        {"iif", {L(false), I(1), I(2)}, "I:2"},
        {"iif", {Null(), I(1), I(2)}, "I:2"},
        {"iif", {I(1), I(1), I(2)}, "I:2"},
        {"nvl", {Null(), I(5)}, "I:5"},
        {"nvl", {I(0), I(5)}, "I:0"},
        {"evl", {Null(), I(5)}, "X"},
        {"evl", {I(0), I(5)}, "I:5"},
        {"evl", {C("  "), C("x")}, "C:x"},
        {"evl", {C("a"), C("x")}, "C:a"},
    });
}

TEST_F(Values, InlistFollowsSetExact) {
    // With exact off, "ab" matches the start of "abc"; with it on, the same call finds nothing.
    settings().exact = false;
    EXPECT_EQ(call("inlist", {C("abc"), C("x"), C("ab")}), "L:.T.");
    settings().exact = true;
    EXPECT_EQ(call("inlist", {C("abc"), C("x"), C("ab")}), "L:.F.");
    // These rows run with exact still on. A null in the list does not end the search: a later
    // match gives true, and without one the answer is null instead of false. A list with no
    // entries gives false.
    check({
        {"inlist", {I(2), I(1), N(2.0)}, "L:.T."},
        {"inlist", {I(2), Null(), I(3)}, "X"},
        {"inlist", {I(2), Null(), I(2)}, "L:.T."},
        {"inlist", {Null(), I(2)}, "X"},
        {"inlist", {I(1)}, "L:.F."},
        {"inlist", {I(1), C("a")}, "error 107"},
    });
}

TEST_F(Values, BetweenMinAndMaxCompareTextsExactly) {
    // If these functions followed the setting, "abc" would equal "ab" with exact off: BETWEEN
    // would be true, and MIN would keep "abc" as the earlier of two equals. Both passes must
    // therefore give the same answers.
    for (bool exact : {false, true}) {
        settings().exact = exact;
        EXPECT_EQ(call("between", {C("abc"), C("ab"), C("ab")}), "L:.F.");
        EXPECT_EQ(call("min", {C("abc"), C("ab")}), "C:ab");
    }
    check({
        {"between", {I(2), I(1), I(3)}, "L:.T."},
        {"between", {I(1), I(1), I(1)}, "L:.T."},
        {"between", {I(0), I(1), Null()}, "X"},
        {"between", {I(0), C("a"), I(1)}, "error 107"},
        {"min", {I(1), Null(), I(0)}, "X"},
        {"min", {I(3), I(1), I(2)}, "I:1"},
        {"max", {I(3), I(5), N(5.0)}, "I:5"},
        {"max", {N(5.0), I(5)}, "N:5"},
        {"min", {I(1), C("a")}, "error 107"},
    });
    // The earliest of the equal smallest: the integer, not the numeric.
    ASSERT_EQ(keep("min", {I(2), I(1), N(1.0)}), 0);
    EXPECT_EQ(last.type, type_integer);
}

TEST_F(Values, CastConvertsToTheNamedType) {
    // Conversion to integer cuts towards zero: 2.9 gives 2, -2.9 gives -2, and the currency 29000
    // stands for 2.9. Type names ignore case and have one-letter forms, but a longer word such as
    // INTEGERS is refused. INT64_MAX raises 1988 because it does not fit once scaled by 10000.
    check({
        {"cast", {N(2.9), C("INTEGER")}, "I:2"},
        {"cast", {N(-2.9), C("i")}, "I:-2"},
        {"cast", {Y(29000), C("Integer")}, "I:2"},
        {"cast", {I(3), C("b")}, "N:3"},
        {"cast", {Y(15000), C("DOUBLE")}, "N:1.5"},
        {"cast", {C("1"), C("INTEGER")}, "error 107"},
        {"cast", {I(INT64_MAX), C("CURRENCY")}, "error 1988"},
        {"cast", {I(1), C("NUMERIC")}, "error 1001"},
        {"cast", {I(1), C("INTEGERS")}, "error 1001"},
    });
    EXPECT_EQ(keep("cast", {I(1), C("NUMERIC")}), 1001);
    EXPECT_EQ(message, "Feature 'cast to NUMERIC' is not available.");
    ASSERT_EQ(keep("cast", {I(2), C("y")}), 0);
    EXPECT_EQ(last.type, type_money);
    // Currency is held in ten-thousandths, so 2 becomes 2 * 10000.
    EXPECT_EQ(last.y.lo, 20000u);
}

TEST_F(Values, CreatebinaryRelabelsTheBytes) {
    // The two UTF-8 bytes must come back unchanged; only the character set becomes binary.
    ASSERT_EQ(keep("createbinary", {C("\xC3\xA4")}), 0);
    EXPECT_EQ(bytes(), "\xC3\xA4");
    EXPECT_EQ(last.string().get_charset(), Charset::binary);
    EXPECT_EQ(call("createbinary", {Null()}), "X");
}

TEST_F(Values, BintocSortsSignedValuesAsBytes) {
    // Integers go high byte first with the sign bit flipped, so negatives sort below positives: 0
    // gives 80000000, and 258 is 0102, stored as 8102. R reverses the bytes and S leaves the sign
    // bit as it was for integers. Fractions are cut first, so -1.9 encodes as -1, yet currency in
    // 8 bytes keeps its ten-thousandths. B and F write floating-point bytes low byte first; there
    // R puts the high byte first and S flips the sign bit.
    struct Case {
        std::vector<Arg> args;
        char const* hex;
    } const cases[] = {
        {{I(0)}, "80000000"},
        {{I(-1)}, "7FFFFFFF"},
        {{I(1), C("4RS")}, "01000000"},
        {{I(1), C("rs")}, "01000000"},
        {{I(-2), I(1)}, "7E"},
        {{I(258), I(2)}, "8102"},
        {{I(258), C("2R")}, "0281"},
        {{N(-1.9), I(2)}, "7FFF"},
        {{Y(25000), I(1)}, "82"},
        {{I(1), I(8)}, "8000000000000001"},
        {{Y(1), I(8)}, "8000000000000001"},
        {{N(0.0), I(8)}, "8000000000000000"},
        {{N(1.0), C("B")}, "000000000000F03F"},
        {{N(1.0), C("BR")}, "3FF0000000000000"},
        {{N(1.0), C("BS")}, "000000000000F0BF"},
        {{I(1), C("F")}, "0000803F"},
    };
    for (Case const& c : cases) {
        ASSERT_EQ(keep("bintoc", c.args), 0) << c.hex;
        EXPECT_EQ(hex(), c.hex);
        EXPECT_EQ(last.string().get_charset(), Charset::binary);
    }
    // The argument is filled from the last BINTOC result, so the binary label is also checked as
    // VARTYPE sees it.
    EXPECT_EQ(call("vartype", {[&](Variant& x) { x.set_variant(&last); }}), "C:Q");
    // Numerics in 8 bytes sort as their values.
    ASSERT_EQ(keep("bintoc", {N(-2.5), I(8)}), 0);
    // Copied because the next keep() replaces the result. std::string compares bytes as unsigned,
    // which is the order wanted here. The plain bits would fail: -2.5 begins C004 and -1.5 begins
    // BFF8.
    std::string below = bytes();
    ASSERT_EQ(keep("bintoc", {N(-1.5), I(8)}), 0);
    EXPECT_LT(below, bytes());
}

TEST_F(Values, BintocRejectsWhatItCannotEncode) {
    // One byte holds -128 to 127, so 128 and -129 are the nearest misses. 3e9 is too large for the
    // default 4 bytes. A text value raises 11 without a format but 107 with B.
    check({
        {"bintoc", {I(128), I(1)}, "error 11"},
        {"bintoc", {I(-129), I(1)}, "error 11"},
        {"bintoc", {I(1), C("BF")}, "error 11"},
        {"bintoc", {C("x")}, "error 11"},
        {"bintoc", {C("x"), C("B")}, "error 107"},
        {"bintoc", {I(1), I(3)}, "error 11"},
        {"bintoc", {Null()}, "error 11"},
        {"bintoc", {N(3e9)}, "error 11"},
        {"bintoc", {N(1e300), I(2)}, "error 11"},
    });
}

// A length of -1 means the width is unknown.
compiler_type_info_st info(int32_t type, bool constant, int64_t length) {
    compiler_type_info_st t;
    t.type = type;
    t.is_constant = constant;
    t.length = length;
    return t;
}

// Runs a hook the way the compiler does: the result starts as the row's
// static type with an unknown width.
compiler_type_info_st run_hook(char const* name, std::vector<compiler_type_info_st> types,
                               std::vector<int64_t> values) {
    result_type_hook_fn hook = nullptr;
    // The table ends at an entry with a null name.
    for (size_t i = 0; result_type_hook_table[i].name; ++i)
        if (std::string(result_type_hook_table[i].name) == name) hook = result_type_hook_table[i].hook;
    EXPECT_NE(hook, nullptr) << name;
    std::vector<Variant> constants(types.size());
    // Values line up with the arguments from the first one on, so there must not be more of them
    // than types. Arguments without a value keep a default Variant.
    for (size_t i = 0; i < values.size(); ++i) constants[i].set_integer(values[i]);
    compiler_type_info_st result = info(0x1A, false, -1);
    hook(types.size(), types.data(), constants.data(), &result);
    return result;
}

TEST(ResultTypeHooks, GiveTheWidthAndConstancyOfTheCall) {
    // The result takes the text argument's type, and it is constant only if every argument is.
    // SUBSTR from a constant start leaves width - start + 1: 10 - 4 + 1 = 7, then 1 from 10, and 0
    // from 11 or from 0. A variable count keeps the full width as the upper limit, and an unknown
    // width stays -1.
    compiler_type_info_st text10 = info(10, true, 10);
    compiler_type_info_st maybe_null_text = info(0x1A, false, 8);
    compiler_type_info_st count = info(5, true, -1);
    compiler_type_info_st variable_count = info(5, false, -1);
    struct Case {
        char const* name;
        std::vector<compiler_type_info_st> types;
        // A leading 0 beside a text argument only fills its place, so that the count after it
        // lands at the right index.
        std::vector<int64_t> values;
        int32_t type;
        bool constant;
        int64_t length;
    } const cases[] = {
        {"alltrim", {text10}, {}, 10, true, 10},
        {"trim", {maybe_null_text}, {}, 0x1A, false, 8},
        {"ltrim", {text10, variable_count}, {0, 0}, 10, false, 10},
        {"left", {text10, count}, {0, 4}, 10, true, 4},
        {"left", {text10, variable_count}, {0, 4}, 10, false, 10},
        {"left", {maybe_null_text, count}, {0, 3}, 0x1A, false, 3},
        {"substr", {text10, count, count}, {0, 2, 3}, 10, true, 3},
        {"substr", {text10, count}, {0, 4}, 10, true, 7},
        {"substr", {text10, count}, {0, 10}, 10, true, 1},
        {"substr", {text10, count}, {0, 11}, 10, true, 0},
        {"substr", {text10, count}, {0, 0}, 10, true, 0},
        {"substr", {text10, variable_count}, {0, 4}, 10, false, 10},
        {"substr", {info(10, false, -1), count}, {0, 4}, 10, false, -1},
        {"bintoc", {count}, {0}, 10, true, -1},
        {"bintoc", {info(0x15, false, -1)}, {0}, 0x1A, false, -1},
    };
    for (Case const& c : cases) {
        compiler_type_info_st r = run_hook(c.name, c.types, c.values);
        EXPECT_EQ(r.type, c.type) << c.name << " row " << (&c - cases);
        EXPECT_EQ(r.is_constant, c.constant) << c.name << " row " << (&c - cases);
        EXPECT_EQ(r.length, c.length) << c.name << " row " << (&c - cases);
    }
}

}  // namespace
