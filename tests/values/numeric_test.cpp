// Number conversions of Variant, currency conversions and the rounding rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "support/error_of.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/numeric.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {

// The three builders return a Variant by value, so a case table can hold one and a cast can take a
// temporary directly.
Variant integer(int64_t v) {
    Variant x;
    x.set_integer(v);
    return x;
}
// Leaving decimals out is a case of its own, not zero decimals: 1.005 scaled to 2 places gives 100
// when unspecified but 101 with 3 stored decimals.
Variant numeric(double v, uint64_t decimals = decimals_unspecified) {
    Variant x;
    x.set_float(v, decimals);
    return x;
}
// Currency from its count of ten-thousandths.
Variant currency(int64_t count) {
    // The count goes in unscaled, so currency(15000) is 1.5 and no double takes part in building
    // the value.
    Variant x;
    x.set(wide96_from_int64(count));
    return x;
}
// Comparing counts as 64-bit integers keeps the money checks exact.
int64_t count_of(money_type_st const& m) { return wide96_to_int64(m); }


}  // namespace

TEST(NumericConversion, ToInteger) {
    struct Case {
        Variant v;
        int64_t expected;
    };
    // The fraction is dropped toward zero whatever the stored decimals: 29999 is 2.9999 and gives
    // 2, -2.9 gives -2. A float beyond the 64-bit range, such as 1e300, stops at INT64_MAX instead
    // of raising an error.
    Case cases[] = {
        {integer(-5), -5},
        {numeric(-2.9), -2},
        {numeric(2.9, 1), 2},
        {currency(29999), 2},
        {currency(-29999), -2},
        {numeric(1e300), INT64_MAX},
    };
    for (auto const& c : cases) {
        // The struct and the plain integer operator have to agree on each row.
        EXPECT_EQ(static_cast<integer_type_st>(c.v).value, c.expected);
        EXPECT_EQ(static_cast<int64_t>(c.v), c.expected);
    }
    EXPECT_EQ(static_cast<int>(integer(4294967297)), 1);  // low 32 bits, no check
    EXPECT_EQ(static_cast<unsigned int>(integer(-1)), 0xFFFFFFFFu);
    Variant text;
    text.set_string(String("1"));
    // A string is not parsed, even when it holds a number: the conversion raises 107, as the date
    // does below.
    EXPECT_EQ(error_of([&] { static_cast<void>(static_cast<int64_t>(text)); }), 107);
    Variant date;
    date.set(date_st{1});
    EXPECT_EQ(error_of([&] { static_cast<void>(static_cast<double>(date)); }), 107);
}

TEST(NumericConversion, ToNumeric) {
    // The source decides the decimals of the result: 4 for currency, 0 for an integer, and a
    // numeric keeps its own.
    numeric_type_st a = currency(15000);
    EXPECT_EQ(a.value, 1.5);
    EXPECT_EQ(a.decimals, 4u);
    numeric_type_st b = integer(7);
    EXPECT_EQ(b.value, 7.0);
    EXPECT_EQ(b.decimals, 0u);
    numeric_type_st c = numeric(2.25, 2);
    EXPECT_EQ(c.decimals, 2u);
    // EXPECT_EQ compares doubles exactly, so the result must be the very double nearest to
    // -1.2345, which a single division of -12345 by 10000 gives.
    EXPECT_EQ(static_cast<double>(currency(-12345)), -1.2345);
}

TEST(NumericConversion, ToMoneyTruncatesAndChecksTheRange) {
    // The operator cuts the fifth decimal: 1.23456 is 12345.6 ten-thousandths and becomes 12345.
    // numeric_to_money rounds the same value to 12346, so the two are not interchangeable.
    EXPECT_EQ(count_of(static_cast<money_type_st>(numeric(1.23456, 5))), 12345);
    EXPECT_EQ(count_of(static_cast<money_type_st>(numeric(-1.23456, 5))), -12345);
    // This is the largest whole amount that fits: times 10000 it stays below INT64_MAX
    // (9223372036854775807), while one more would give 9223372036854780000 and raises 1988.
    EXPECT_EQ(count_of(static_cast<money_type_st>(integer(922337203685477))),
              9223372036854770000);
    EXPECT_EQ(error_of([] { static_cast<void>(static_cast<money_type_st>(integer(922337203685478))); }),
              1988);
    EXPECT_EQ(error_of([] { static_cast<void>(static_cast<money_type_st>(integer(INT64_MIN))); }),
              1988);
    // 1e15 fits an int64_t by itself, but its count of 1e19 does not, so the range applies to the
    // scaled value.
    EXPECT_EQ(error_of([] { static_cast<void>(static_cast<money_type_st>(numeric(1e15))); }), 1988);
    EXPECT_EQ(error_of([] { static_cast<void>(static_cast<money_type_st>(numeric(1e30))); }), 1988);
    // NaN compares false with any bound, so a check that only asks whether the value is too large
    // or too small would let it through. It must raise 1988 too.
    EXPECT_EQ(error_of([] { static_cast<void>(static_cast<money_type_st>(numeric(NAN))); }), 1988);
    money_type_st m{};
    currency(5).cast(&m);
    EXPECT_EQ(count_of(m), 5);
}

TEST(NumericConversion, NumericToMoneyRounds) {
    struct Case {
        double value;
        uint64_t decimals;
        int64_t count;
    };
    // Halves go away from zero: 0.12345 is 1234.5 ten-thousandths and gives 1235. The row without
    // stored decimals also rounds up, from 10000.5 to 10001.
    Case cases[] = {
        {1.23456, 5, 12346},
        {-1.23456, 5, -12346},
        {0.12345, 5, 1235},
        {1.5, 1, 15000},
        {2.005, 3, 20050},
        {1.00005, decimals_unspecified, 10001},
        {-7.0, 0, -70000},
    };
    for (auto const& c : cases) {
        money_type_st m{};
        numeric_to_money({c.value, c.decimals}, &m);
        EXPECT_EQ(count_of(m), c.count) << c.value;
    }
    money_type_st m{};
    // Overflow leaves this function as std::overflow_error, whereas the conversion operator raises
    // 1988 for 1e30.
    EXPECT_THROW(numeric_to_money({1e30, 2}, &m), std::overflow_error);
    // Going back to whole units truncates: -2.9999 gives -2, not -3.
    EXPECT_EQ(money_to_int64(wide96_from_int64(-29999)), -2);
}

TEST(NumericConversion, OtherOperatorsAndCasts) {
    Variant t;
    t.set_true();
    EXPECT_TRUE(static_cast<bool>(t));
    // An integer has no truth value here, so even 1 raises 107.
    EXPECT_EQ(error_of([] { static_cast<void>(static_cast<bool>(integer(1))); }), 107);

    Variant date, datetime, reference;
    date.set(date_st{2451545});
    datetime.set(datetime_st{2451546, 500});
    date.ref(nullptr, &reference, nullptr);
    datetime_st dt{};
    reference.cast(&dt);  // a reference to a date gives its day with 0 ms
    EXPECT_EQ(dt.day, 2451545);
    EXPECT_EQ(dt.milliseconds, 0);
    // The operator is stricter than cast: it refuses to turn a date into a datetime.
    EXPECT_EQ(error_of([&] { static_cast<void>(static_cast<datetime_st>(date)); }), 107);
    date_st day{};
    // From datetime to date the 500 ms are dropped and the day is kept.
    datetime.cast(&day);
    EXPECT_EQ(day.day, 2451546);
    EXPECT_EQ(static_cast<date_st>(date).day, 2451545);

    Variant text, text_ref;
    text.set_string(String("abc"));
    text.ref(nullptr, &text_ref, nullptr);
    String* inside = nullptr;
    // Casting to a String pointer follows the reference and yields the address of the string
    // inside text, not of a copy.
    text_ref.cast(&inside);
    EXPECT_EQ(inside, &text.string());
    String copy;
    text_ref.cast(&copy);
    // Equal buffer pointers show that the copy shares the characters with text.
    EXPECT_EQ(copy.buffer(), text.string().buffer());
    EXPECT_EQ(static_cast<String>(text).buffer(), text.string().buffer());
    // Unlike cast, the String operator does not follow a reference.
    EXPECT_EQ(error_of([&] { static_cast<void>(static_cast<String>(text_ref)); }), 107);
    // The failure number depends on the route: cast raises 11 on a wrong type, the operators raise
    // 107, and the Array operator raises 232.
    EXPECT_EQ(error_of([&] { integer(1).cast(&copy); }), 11);
    Array* array = nullptr;
    EXPECT_EQ(error_of([&] { text.cast(&array); }), 11);
    EXPECT_EQ(error_of([&] { static_cast<void>(static_cast<Array*>(text)); }), 232);
    EXPECT_EQ(error_of([&] { date.cast(&copy); }), 11);
    EXPECT_EQ(error_of([&] { text.cast(&day); }), 11);
}

TEST(NumericRounding, TwoStepRounding) {
    struct Case {
        double value;
        uint64_t decimals;
        int32_t n;
        double scaled;
    };
    // With 3 stored decimals 1.005 counts as 1005 thousandths, so 100.5 hundredths, and the half
    // goes away from zero to 101. The 1.25 row shows why the first step is skipped when fewer
    // decimals are stored than asked for: rounding to 1 place first would lose the 5.
    Case cases[] = {
        {1.005, 3, 2, 101},                     // rounded to 3 decimals first
        {1.005, decimals_unspecified, 2, 100},  // 100.49999999999999 in one step
        {-1.005, 3, 2, -101},
        {2.5, 1, 0, 3},
        {-2.5, 1, 0, -3},
        {1.25, 1, 2, 125},                      // fewer stored decimals than n: one step
        {1e20, 2, 1, 1e21},                     // beyond 2^52: one step
        {0.0, 2, 1, 0},
    };
    for (auto const& c : cases) {
        numeric_type_st v{c.value, c.decimals};
        // The result stays multiplied by 10 to the power n, which is why the table expects 101 and
        // not 1.01.
        v.numeric_round_scaled(c.n);
        EXPECT_EQ(v.value, c.scaled) << c.value << " " << c.n;
    }
    numeric_type_st r{1.005, 3};
    // numeric_round scales back again and also records the new number of decimals.
    EXPECT_EQ(r.numeric_round(2), 1.01);
    EXPECT_EQ(r.decimals, 2u);
    numeric_type_st normal{0.1 + 0.2, 2};
    // 0.1 + 0.2 is slightly above 0.3 as a double; rounding to the 2 stored decimals brings it to
    // the same double as the literal.
    normal.numeric_normalize();
    EXPECT_EQ(normal.value, 0.3);
    numeric_type_st unspecified{0.1 + 0.2, decimals_unspecified};
    // Without stored decimals there is no place to round to, so the value must stay bit for bit
    // the same.
    unspecified.numeric_normalize();
    EXPECT_EQ(unspecified.value, 0.1 + 0.2);
    numeric_type_st many{1.5, 400};
    // 10 to the power 400 is beyond the range of a double, so scaling by it would ruin the value;
    // it has to come back unchanged.
    many.numeric_normalize();
    EXPECT_EQ(many.value, 1.5);
}

TEST(NumericRounding, RoundOfVariants) {
    struct Case {
        Variant v;
        uint64_t n;
        uint8_t type;
        double value;  // numeric value, integer value or currency count
        uint64_t decimals;
    };
    // Rounding a numeric to 0 places gives an integer, except for 1e30, which no int64_t can hold.
    // Negative places arrive wrapped in the unsigned n: -2 turns 1234.5 into 1200. Currency stays
    // currency: -12350 at 2 places is -123.5 hundredths, so -124, stored as -12400.
    Case cases[] = {
        {numeric(2.5, 1), 0, type_integer, 3, 0},
        {numeric(-2.5, 1), 0, type_integer, -3, 0},
        {numeric(1.005, 3), 2, type_numeric, 1.01, 2},
        {numeric(1234.5, 1), static_cast<uint64_t>(-2), type_numeric, 1200, 0},
        {numeric(1e30, 0), 0, type_numeric, 1e30, 0},
        {currency(12345), 2, type_money, 12300, 0},
        {currency(-12350), 2, type_money, -12400, 0},
        {currency(12345), 4, type_money, 12345, 0},
        {currency(12345), 9, type_money, 12345, 0},
        {currency(125000), 0, type_money, 130000, 0},
        {currency(1555000), static_cast<uint64_t>(-1), type_money, 1600000, 0},
        {currency(INT64_MAX), static_cast<uint64_t>(-14), type_money, 9000000000000000000.0, 0},
        {integer(17), 1, type_integer, 17, 0},
    };
    // The reference is not const because round changes the value in place.
    for (auto& c : cases) {
        c.v.round(c.n);
        // The type decides which member is read next, so a wrong type ends the test here.
        ASSERT_EQ(c.v.type, c.type);
        if (c.type == type_integer) {
            EXPECT_EQ(c.v.i.value, static_cast<int64_t>(c.value));
        } else if (c.type == type_money) {
            EXPECT_EQ(count_of(c.v.y), static_cast<int64_t>(c.value));
        } else {
            EXPECT_EQ(c.v.n.value, c.value);
            EXPECT_EQ(c.v.n.decimals, c.decimals);
        }
    }
    Variant big = currency(INT64_MAX);
    // At -15 the rounding unit is 1e19 ten-thousandths. INT64_MAX is 0.92 of that and would round
    // up to a count that does not fit; at -14 it still rounds down to 9e18.
    EXPECT_EQ(error_of([&] { big.round(static_cast<uint64_t>(-15)); }), 1988);
    EXPECT_EQ(count_of(big.y), INT64_MAX);  // unchanged after the error
    Variant text;
    text.set_string(String("1"));
    EXPECT_EQ(error_of([&] { text.round(1); }), 107);
}

TEST(CurrencyText, Parses) {
    struct Case {
        char const* text;
        int result;
        int64_t count;
    };
    // Spaces may stand before and after the sign, and reading stops at the first character that
    // does not belong to the number. The fifth fraction digit decides the rounding: 12.34565 is
    // 123456.5 and gives 123457. The negative limit reaches one count further than the positive
    // one.
    Case cases[] = {
        {"  -  12.3", 0, -123000},
        {"12.34565", 0, 123457},
        {"12.345649", 0, 123456},  // the sixth fraction digit is ignored
        {"12abc", 0, 120000},
        {"12", 0, 120000},
        {"12.", 0, 120000},
        {"0.0001", 0, 1},
        {"-0.00005", 0, -1},       // the fifth digit rounds half away from zero
        {"1234567890123456", 1988, 0},
        {"922337203685477.5807", 0, INT64_MAX},
        {"-922337203685477.5808", 0, INT64_MIN},
        {"922337203685477.5808", 1988, 0},
        {"99999999999999999999999999999999", 1988, 0},  // beyond 96 bits on the way
        {"   ", 0, 0},
        {"-", 0, 0},
        {"", 0, 0},
        {"1,5", 0, 10000},          // not the point: the fraction is not read
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -77 shows that a successful parse of empty or blank text really writes 0.
        money_type_st m = wide96_from_int32(-77);
        int r = string_to_money(c.text, std::strlen(c.text), Charset::utf8, &m, U'.');
        EXPECT_EQ(r, c.result);
        if (r == 0) {
            EXPECT_EQ(count_of(m), c.count);
        }
    }
    money_type_st m{};
    // The same text gave 10000 with a full stop as the point; now the comma opens the fraction.
    EXPECT_EQ(string_to_money("1,5", 3, Charset::utf8, &m, U','), 0);
    EXPECT_EQ(count_of(m), 15000);
    // Code points, not bytes: a two-byte point character.
    char const euro[] = "7\xE2\x82\xAC" "25";
    // The literal is in two pieces because a hex escape takes in all hex digits that follow, so
    // the 2 and 5 would join \xAC. The size leaves out the terminator.
    EXPECT_EQ(string_to_money(euro, sizeof euro - 1, Charset::utf8, &m, U'\u20AC'), 0);
    EXPECT_EQ(count_of(m), 72500);
}

TEST(NumericDecimal, ToNumeric) {
    numeric_type_st out{};
    // The second number is the fraction as an integer and the third its digit count, which keeps
    // leading zeros: 5 over 2 digits is .05, and 34 over 4 digits is .0034.
    Decimal{1, 5, 2, true}.to_numeric(&out);
    EXPECT_EQ(out.value, -1.05);
    EXPECT_EQ(out.decimals, 2u);
    Decimal{12, 34, 4, false}.to_numeric(&out);
    EXPECT_EQ(out.value, 12.0034);
    EXPECT_EQ(out.decimals, 4u);
}
