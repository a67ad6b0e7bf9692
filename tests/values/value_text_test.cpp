// Text of values: numerics, currency, numeric table fields, the fixed and
// regional texts of every tag and the type letters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tarvokit/runtime.h"
#include "tables/data_session.h"
#include "support/error_of.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "values/date.h"
#include "values/value_text.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {

// Checks the exact text that numbers, currency, dates and other values turn into. The helpers give
// the converters a buffer, check the NUL at the returned length and hand back a std::string. The
// tests move from the bare converters to to_string and vartype on whole Variants, and then to
// to_string_regional, where the settings of a session decide the point, the decimals and the date
// layout. Fixed-width numeric fields are tested apart, because their text must fill the given
// width exactly.
constexpr uint64_t U = decimals_unspecified;

std::string text_of(String const& s) { return std::string(s.read(), s.size()); }

// Spreads the count over a signed high word and two unsigned words. For 12345678901 the middle
// word is 2 and the low word 3755744309, since 2 * 2^32 + 3755744309 gives the count back.
// Converting to unsigned before the shift keeps the sign from being shifted in; the high word
// carries it instead.
money_type_st money(int64_t count) {
    return money_type_st{static_cast<int32_t>(count < 0 ? -1 : 0),
                         static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32),
                         static_cast<uint32_t>(count)};
}

// The '#' filling makes a missing terminator visible. The room includes the NUL, so at most room -
// 1 characters of text come back.
std::string numeric_text(double x, uint64_t decimals, bool trim = false, char32_t point = U'.',
                         int default_decimals = 15, size_t room = 128) {
    std::string out(room, '#');
    size_t n = numeric_to_text(numeric_type_st{x, decimals}, out.data(), room, point, 0,
                               default_decimals, trim);
    EXPECT_EQ(out[n], '\0');
    return out.substr(0, n);
}

// A separator of 0 means that thousands are not grouped.
std::string money_text(int64_t count, char separator = 0, char32_t point = U'.') {
    char out[64];
    size_t n = money_to_text(money(count), out, sizeof out, point, separator);
    EXPECT_EQ(out[n], '\0');
    return std::string(out, n);
}


// A result of 0 from serial_julian_date means that the date was accepted, so a mistyped date in a
// test is reported here and not as a puzzling text mismatch later.
datetime_st moment(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    datetime_st out{};
    EXPECT_EQ(serial_julian_date(y, mo, d, h, mi, s, &out), 0);
    return out;
}

date_st day(int y, unsigned m, unsigned d) {
    date_st out{};
    EXPECT_EQ(serial_julian_date(y, m, d, &out), 0);
    return out;
}

}  // namespace

TEST(NumericToText, Cases) {
    struct Case {
        // The double nearest to 2.675 lies slightly below it, and printing it directly with two
        // decimals would give 2.67; the expected 2.68 depends on the value being normalized first.
        double x;
        // A count of 0 still writes the point, as in "5.", and an unspecified count falls back to
        // the default of 15.
        uint64_t decimals;
        // Trimming removes the point and the fraction only if all fraction digits are zero: 5.00
        // becomes "5", but 3.141590000000000 keeps its trailing zeros.
        bool trim;
        // Very large and very small magnitudes switch to an exponent with six fraction digits,
        // whatever decimals were asked for: -1.5e300 with 2 decimals gives "-1.500000E+300", while
        // 1e15 is still written out. Infinity has no sign in its text.
        char const* text;
    } const cases[] = {
        {3.14159, 2, false, "3.14"},
        {3.14159, U, false, "3.141590000000000"},  // 15 default decimals
        {3.14159, U, true, "3.141590000000000"},   // a non-zero fraction stays whole
        {5, 2, true, "5"},
        {5, 2, false, "5.00"},
        {5, 0, false, "5."},
        {5, 0, true, "5"},
        {0.05, 2, false, "0.05"},
        {0, 2, false, "0.00"},
        {0, 2, true, "0"},
        {-2.5, 1, false, "-2.5"},
        {1.005, 3, false, "1.005"},
        {2.675, 2, false, "2.68"},  // normalized to its decimals, then exact digits
        {1e20, U, false, "1.000000E+20"},
        {1e-16, U, false, "1.000000E-16"},
        {-1.5e300, 2, false, "-1.500000E+300"},
        {123456789012345.67, 2, false, "123456789012345.60"},  // 16 digits, then "0"
        {999999999999999.0, 0, false, "999999999999999."},
        {1e15, 1, false, "1000000000000000.0"},
        {std::numeric_limits<double>::infinity(), 2, false, "inf"},
        {-std::numeric_limits<double>::infinity(), 2, false, "inf"},
        {std::nan(""), 2, false, "NaN"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(numeric_text(c.x, c.decimals, c.trim), c.text) << c.x << " decimals " << c.decimals;
}

TEST(NumericToText, DefaultDecimalsPointAndRoom) {
    EXPECT_EQ(numeric_text(1.0 / 3, U, false, U'.', 2), "0.33");
    EXPECT_EQ(numeric_text(0.006, U, false, U'.', 2), "0.01");
    // Rounds to no digit at all: still exactly two zeros after the point.
    EXPECT_EQ(numeric_text(0.0004, U, false, U'.', 2), "0.00");
    // With trimming, the same rounded zero loses its point and both zeros.
    EXPECT_EQ(numeric_text(0.0004, U, true, U'.', 2), "0");
    EXPECT_EQ(numeric_text(1.5, 1, false, U','), "1,5");
    // The point is a code point and is written as UTF-8, so this one takes two bytes in the
    // result.
    EXPECT_EQ(numeric_text(1.5, 1, false, U'\u00B7'), "1\u00B75");
    EXPECT_EQ(numeric_text(0.25, 2, false, U'\u066B'), "0\u066B25");
    EXPECT_EQ(numeric_text(3.14159, 2, false, U'.', 15, 4), "3.1");  // cut, NUL kept
    // The 500 requested decimals do not fit in 128 bytes, so the text is cut to 127 characters
    // plus the NUL.
    std::string many = numeric_text(1.0, 500, false, U'.', 15, 128);
    EXPECT_EQ(many.size(), 127u);
    EXPECT_EQ(many.substr(0, 4), "1.00");
}

TEST(MoneyToText, Cases) {
    struct Case {
        // Counts ten-thousandths, so four decimals are always written. INT64_MIN has no positive
        // counterpart in 64 bits, which makes it the edge case for the sign handling, and -9999
        // must keep its minus although the whole part is 0.
        int64_t count;
        // Groups only the whole part: 12345678901 is 1234567.8901 and becomes "1,234,567.8901",
        // while 123.0000 is too short for a separator.
        char separator;
        char const* text;
    } const cases[] = {
        {15000, 0, "1.5000"},
        {-1, 0, "-0.0001"},
        {0, 0, "0.0000"},
        {125000, 0, "12.5000"},
        {-9999, 0, "-0.9999"},
        {INT64_MAX, 0, "922337203685477.5807"},
        {INT64_MIN, 0, "-922337203685477.5808"},
        {12345678901, ',', "1,234,567.8901"},
        {1230000, ',', "123.0000"},
        {12340000, ',', "1,234.0000"},
        {-1234567890000, '.', "-123.456.789,0000"},
    };
    for (auto const& c : cases) {
        // When the dot separates thousands, the decimal point has to be a comma.
        char32_t point = c.separator == '.' ? U',' : U'.';
        EXPECT_EQ(money_text(c.count, c.separator, point), c.text) << c.count;
    }
    EXPECT_EQ(money_text(15000, 0, U'\u00B7'), "1\u00B75000");

    // "1.5000" needs six characters and a NUL. With room for only 6 bytes money_to_text throws,
    // unlike numeric_to_text, which shortens the text.
    char small[7];
    EXPECT_THROW(money_to_text(money(15000), small, 6, U'.', 0), std::length_error);
    EXPECT_EQ(money_to_text(money(15000), small, 7, U'.', 0), 6u);
}

TEST(FormatFixedNumeric, Cases) {
    struct Case {
        double x;
        // Decides what happens when no fraction digit is shown: 2.5 gives 3 with the flag and 2
        // without it, where the tie goes to the even digit.
        bool round_whole;
        // A text too wide for its field first loses its leading 0 and then fraction digits from
        // the right: 99.999 rounds to 100.00, which is cut to "100.0" in width 5. If the whole
        // part alone does not fit, as with 123456.7 in width 5, the result is error 39.
        size_t width, decimals;
        char const* text;  // null: error 39
    } const cases[] = {
        {0.5, false, 4, 2, "0.50"},
        {0.5, false, 3, 2, ".50"},        // the leading 0 goes first
        {1234.567, false, 5, 2, "1234."}, // the cut fraction is accepted
        {123456.7, false, 5, 2, nullptr},
        {12345, false, 4, 0, nullptr},
        {2.5, true, 3, 0, "  3"},
        {2.5, false, 3, 0, "  2"},
        {-1.5, true, 4, 0, "  -2"},
        {1234.5, true, 4, 2, "1235"},     // "1234." shows no fraction digit: rounded
        {1234.4, true, 4, 2, "1234"},
        {99.999, false, 5, 2, "100.0"},
        {-3.25, false, 8, 3, "  -3.250"},
    };
    for (auto const& c : cases) {
        std::string out(c.width, '#');
        // The text has no terminator of its own; it must fill the string from end to end, and any
        // '#' left over would show up in the comparison.
        int error = error_of([&] { format_fixed_numeric(c.x, c.round_whole, out.data(), c.width, c.decimals); });
        if (c.text) {
            EXPECT_EQ(error, 0) << c.x;
            EXPECT_EQ(out, c.text) << c.x;
        } else {
            EXPECT_EQ(error, 39) << c.x;
        }
    }
}

// Where the text fits its field, it is the C library's "%*.*f" text, byte
// for byte: whole numbers, values near a half of their last decimal (some
// of them exact halves, which round to even), tiny and large magnitudes,
// negative zero and values that round to zero keeping their sign.
TEST(FormatFixedNumeric, SameTextAsTheCLibrary) {
    std::vector<double> values = {0.0,    -0.0,    1.0,      -1.0,        0.125,      0.375,   2.5,
                                  -2.5,   0.005,   1.005,    -0.0001,     1e-300,     12345.0, 99.995,
                                  0.045,  1.0 / 3, 0x1p40,   0x1p40 - 0.5, 0x1p53,    1e15,    123456789.123456789};
    // The fixed seed makes every run test the same values, so a failure can be repeated.
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 200000; ++i) {
        int decimals = static_cast<int>(random() % 8);
        // Gives whole numbers from -1000000 to 999999.
        double whole = static_cast<double>(random() % 2000000) - 1000000;
        switch (i % 4) {
            case 0:  // a whole number
                values.push_back(whole);
                break;
            case 1:  // a number with at most `decimals` decimals, as a program computes it
                values.push_back(whole / std::pow(10.0, decimals));
                break;
            case 2:  // within a few units in the last place of a half
                // The target is -1, 0 or 1, and nextafter moves one representable step toward it.
                // With whole 2 and 2 decimals, 0.025 becomes one of its direct neighbours, which
                // must round by its exact value and not as a tie.
                values.push_back(std::nextafter((whole + 0.5) / std::pow(10.0, decimals),
                                                static_cast<double>(random() % 3) - 1));
                break;
            default:  // any magnitude
                // The shift leaves 53 bits, which a double holds exactly, and the exponent from
                // -70 to 9 scales them to values below 2^62.
                values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 70));
                break;
        }
    }
    for (size_t i = 0; i < values.size(); ++i) {
        double x = values[i];
        // The third count cycles through 0 to 15 as the index grows.
        for (size_t decimals : {size_t{0}, size_t{2}, i % 16}) {
            // Values below 2^62 have at most 19 whole digits; with the point and 15 decimals that
            // makes 35 characters, so nothing is cut and the C library's text can be expected
            // unchanged.
            size_t width = 40;
            char expected[64];
            std::snprintf(expected, sizeof expected, "%*.*f", static_cast<int>(width), static_cast<int>(decimals), x);
            std::string out(width, '#');
            format_fixed_numeric(x, false, out.data(), width, decimals);
            // Stops at the first mismatch, since a general fault could otherwise report hundreds
            // of thousands of lines.
            ASSERT_EQ(out, std::string(expected)) << x << " with " << decimals << " decimals";
        }
    }
}

namespace {

// A value over a hand-made object control block (the object itself is not
// needed for its text).
struct ObjectValue {
    // A strong count of 1 stands for a living object, 0 for one already destroyed, whose text is
    // "null" and whose type letter is "X".
    explicit ObjectValue(int64_t strong) {
        control.handles = 1;
        control.strong = strong;
        control.destroying = false;
        control.destroy_failed = false;
        v.type = type_object;
        // The Variant points at the control member of this same struct, so an ObjectValue must not
        // be copied or outlived by a copy of v.
        v.o = object_ptr_st{&control, nullptr};
    }
    // Clears the object tag before the members are destroyed, because the control block is a plain
    // member and not an allocation that a release could give back.
    ~ObjectValue() { v.type = type_false; }
    object_ctl_st control;
    Variant v;
};

}  // namespace

TEST(VariantText, FixedTextByTag) {
    Variant f, null, t, i, n, n_unspecified, y, d0, d, d_bc, dt, dt0, dt_time_only;
    null.set_null();
    t.set_true();
    i.set_integer(-5);
    n.set_float(3.14159, 2);
    n_unspecified.set_float(3.14159, U);
    y.set(money(125000));
    // Day 0 is the empty date and prints as zeros; it is not converted to a calendar date.
    d0.set(date_st{0});
    d.set(day(2024, 3, 7));
    d_bc.set(day(-44, 3, 15));
    // The extra 678 milliseconds must vanish from the text, which stops at whole seconds and does
    // not round up.
    dt.set(datetime_st{moment(2000, 1, 2, 3, 4, 5).day, moment(2000, 1, 2, 3, 4, 5).milliseconds + 678});
    dt0.set(datetime_st{0, 0});
    // 3,600,000 milliseconds are one hour, so a time is still shown when the date part is empty.
    dt_time_only.set(datetime_st{0, 3'600'000});
    struct Case {
        Variant const* v;
        char const* text;
    } const cases[] = {
        {&f, "false"},          {&null, "null"},       {&t, "true"},
        {&i, "-5"},             {&n, "3.14"},          {&n_unspecified, "3.141590000000000"},
        {&y, "12.5000"},        {&d0, "0000-00-00"},   {&d, "2024-03-07"},
        {&d_bc, "-0044-03-15"}, {&dt, "2000-01-02 03:04:05"}, {&dt0, "0000-00-00 00:00:00"},
        {&dt_time_only, "0000-00-00 01:00:00"},
    };
    for (auto const& c : cases) EXPECT_EQ(text_of(c.v->to_string()), c.text) << c.text;

    EXPECT_EQ(i.to_string().get_charset(), Charset::ascii);
    EXPECT_EQ(d.to_string().get_charset(), Charset::ascii);
    EXPECT_EQ(n.to_string().get_charset(), Charset::utf8);
    EXPECT_EQ(y.to_string().get_charset(), Charset::utf8);

    Variant five;
    five.set_float(5, 2);
    EXPECT_EQ(text_of(five.to_string(true)), "5");
    EXPECT_EQ(text_of(five.to_string(false)), "5.00");
}

TEST(VariantText, StringsArraysObjectsAndReferences) {
    String s = String::fromBytes("abc", Charset::utf8);
    Variant c;
    c.set(s);
    String text = c.to_string();
    EXPECT_EQ(text.buffer(), s.buffer());  // shares the buffer
    EXPECT_EQ(text.get_charset(), Charset::utf8);

    Variant a;
    // Dimensioned with 2 rows and no columns; the text is the bare word "array" and shows neither
    // size nor elements.
    a.dimension(nullptr, 2, 0);
    EXPECT_EQ(text_of(a.to_string()), "array");

    ObjectValue alive(1), destroyed(0);
    EXPECT_EQ(text_of(alive.v.to_string()), "object");
    EXPECT_EQ(text_of(destroyed.v.to_string()), "null");

    Variant target, reference;
    target.set_integer(42);
    target.ref(nullptr, &reference, nullptr);
    EXPECT_EQ(text_of(reference.to_string()), "42");

    Variant unused;
    // Tags 8 and 9 belong to no value type, and asking for their text raises error 1001.
    unused.type = 8;
    EXPECT_EQ(error_of([&] { unused.to_string(); }), 1001);
    unused.type = 9;
    EXPECT_EQ(error_of([&] { unused.to_string(); }), 1001);
    // Puts back a valid tag before the Variant goes out of scope.
    unused.type = type_false;

    reference.release(nullptr);
    a.release(nullptr);
    c.release(nullptr);
}

TEST(VariantText, TypeLetters) {
    Variant f, t, null, i, n, y, d, dt, c, q, a, target, reference;
    t.set_true();
    null.set_null();
    i.set_integer(1);
    n.set_float(1.5, 1);
    y.set(money(10000));
    d.set(date_st{2451545});
    dt.set(datetime_st{2451545, 0});
    c.set(String::fromBytes("x", Charset::utf8));
    // Holds the same byte as c and differs only in its charset, which alone turns the letter from
    // C into Q.
    q.set(String::fromBytes("x", Charset::binary));
    a.dimension(nullptr, 1, 0);
    target.set(date_st{2451545});
    target.ref(nullptr, &reference, nullptr);
    ObjectValue alive(1), destroyed(0);
    struct Case {
        Variant const* v;
        char const* letter;
    } const cases[] = {
        {&f, "L"}, {&t, "L"},  {&null, "X"}, {&i, "N"}, {&n, "N"},         {&y, "Y"},
        {&d, "D"}, {&dt, "T"}, {&c, "C"},    {&q, "Q"}, {&a, "A"},         {&reference, "D"},
        {&alive.v, "O"},       {&destroyed.v, "X"},
    };
    for (auto const& k : cases) EXPECT_EQ(text_of(k.v->vartype()), k.letter);

    Variant unused;
    unused.type = 9;
    // An unknown tag breaks an assertion here, whereas to_string reports it as error 1001.
    EXPECT_THROW(unused.vartype(), assert_failed_exception);
    unused.type = type_false;
    reference.release(nullptr);
    a.release(nullptr);
    c.release(nullptr);
    q.release(nullptr);
}

TEST(VariantText, RegionalTextFollowsTheSession) {
    Runtime runtime(nullptr);
    VmStack stack(runtime.vm);
    // A reference into the stack's own session, so the assignments further down take effect in the
    // next conversion.
    SessionCore& session = *stack.data_session;

    Variant n, third, y, d, dt, empty_date, i;
    n.set_float(1.5, 1);
    // Has no decimals of its own and therefore follows the session: 0.33 at first and 0.3333 once
    // decimals is 4. The value n carries its own single decimal and stays at one digit.
    third.set_float(1.0 / 3, U);
    y.set(money(125000));
    d.set(day(2024, 3, 7));
    dt.set(moment(2024, 3, 7, 15, 4, 5));
    empty_date.set(date_st{0});
    i.set_integer(7);

    auto regional = [&](Variant const& v) { return text_of(v.to_string_regional(&stack, false)); };
    // The session's defaults: POINT ".", DECIMALS 2, DATE AMERICAN,
    // CENTURY OFF, MARK "/", HOURS 12, SECONDS ON.
    EXPECT_EQ(regional(n), "1.5");
    EXPECT_EQ(regional(third), "0.33");
    EXPECT_EQ(regional(y), "12.5000");
    EXPECT_EQ(regional(d), "03/07/24");
    EXPECT_EQ(regional(empty_date), "__/__/__");
    EXPECT_EQ(regional(dt), "03/07/24, 03:04:05 PM");
    EXPECT_EQ(regional(i), "7");

    session.point = U',';
    session.decimals = 4;
    session.date_format = DateFormatGerman;
    session.century = true;
    std::strcpy(session.mark, ".");
    session.hours = 24;
    session.seconds = false;
    EXPECT_EQ(regional(n), "1,5");
    EXPECT_EQ(regional(third), "0,3333");
    // Currency takes the new point but keeps its four decimals, as it also did while the session's
    // decimals were 2.
    EXPECT_EQ(regional(y), "12,5000");
    EXPECT_EQ(regional(d), "07.03.2024");
    EXPECT_EQ(regional(dt), "07.03.2024, 15:04");

    Variant reference;
    // The regional text, too, is that of the referenced date.
    d.ref(nullptr, &reference, nullptr);
    EXPECT_EQ(regional(reference), "07.03.2024");
    reference.release(nullptr);

    // No date format has this number, so both dates and datetimes must fail with error 1001 and
    // not fall back to some layout.
    session.date_format = static_cast<DateTimeFormat>(20);
    EXPECT_EQ(error_of([&] { regional(d); }), 1001);
    EXPECT_EQ(error_of([&] { regional(dt); }), 1001);
}
