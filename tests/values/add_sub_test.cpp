// Addition and subtraction by pair of operand types: results, decimals of
// numerics, integer overflow into numerics, exact currency, date and
// datetime arithmetic, .NULL. and type mismatches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarvokit/array.h"
#include "value_builders.h"
#include "values/operators.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// The table tests pass rows straight to add() or sub() and compare with the text. The shorter
// tests build a row with "" as expected, just to carry two operands, and compare the returned text
// themselves.
struct Case {
    Variant left;
    Variant right;
    char const* expected;  // the left operand afterwards, or "error N"
};

// The left operand is copied first because the operator writes its result over it, while the row
// is const. The result is then read back from that copy. Inside outcome() a thrown error becomes
// the "error N" text that the rows name, so values and failures are compared in the same way.
std::string add(Case const& c) {
    return outcome([&] {
        Variant left(c.left);
        inline_variant_add(&left, &c.right);
        return describe(left);
    });
}

// Differs from add() only in calling the member sub() on the copy.
std::string sub(Case const& c) {
    return outcome([&] {
        Variant left(c.left);
        left.sub(&c.right);
        return describe(left);
    });
}

constexpr int64_t max64 = INT64_MAX;
constexpr int64_t min64 = INT64_MIN;
constexpr int32_t day2000 = 2451545;  // 2000-01-01
// The largest signed 32-bit value, so one more day cannot be held and must be reported rather than
// wrap to a negative number.
constexpr int32_t max_day = 2147483647;

// The value points at the caller's block, which must therefore outlive it.
Variant object_value(object_ctl_st* block) {
    Variant v;
    v.set(object_ptr_st{block, nullptr});
    return v;
}

}  // namespace

TEST(Add, ByTypePair) {
    std::vector<Case> cases;
    cases.push_back({I(2), I(3), "I 5"});
    // 9223372036854775807 + 1 does not fit 64 bits, so the result turns numeric with 0 decimals
    // instead of wrapping to a negative integer.
    cases.push_back({I(max64), I(1), "N 9.2233720368547758e+18 (0)"});
    cases.push_back({I(min64), I(-1), "N -9.2233720368547758e+18 (0)"});
    // Operands of opposite sign cannot overflow, so even the two extremes give an integer.
    cases.push_back({I(max64), I(min64), "I -1"});
    cases.push_back({I(1), N(0.5, 1), "N 1.5 (1)"});
    cases.push_back({N(0.5, 1), I(1), "N 1.5 (1)"});
    // Unspecified decimals are shown as -1 and win over any stated number. Where both sides state
    // theirs, the larger counts: 2 and 3 give 3 in the next row.
    cases.push_back({I(1), N(0.5), "N 1.5 (-1)"});
    cases.push_back({N(1.25, 2), N(1.125, 3), "N 2.375 (3)"});
    cases.push_back({N(1.25, 2), N(0.001), "N 1.2509999999999999 (-1)"});  // no rounding
    cases.push_back({N(0.1, 1), N(0.2, 1), "N 0.29999999999999999 (1)"});    // normalised: 0.3
    cases.push_back({N(1.004, 3), N(0.0004, 4), "N 1.0044 (4)"});
    // Currency is a count of ten-thousandths, so the integer 1 joins as 10000 and 10000 + 15000
    // gives 25000.
    cases.push_back({I(1), Y(15000), "Y 25000"});
    cases.push_back({Y(15000), I(-1), "Y 5000"});
    // 0.12345 is 1234.5 ten-thousandths, which rounds to 1235 before the addition: 10000 + 1235 =
    // 11235. The next row shows that a negative half also rounds away from zero, -0.5 to -1.
    cases.push_back({Y(10000), N(0.12345, 5), "Y 11235"});  // the numeric is rounded first
    cases.push_back({N(-0.00005, 5), Y(0), "Y -1"});
    cases.push_back({Y(10000), Y(-30000), "Y -20000"});
    cases.push_back({Y(max64), Y(1), "error 1988"});
    cases.push_back({Y(min64), Y(-1), "error 1988"});
    // The integer alone still fits as currency, at 9223372036854770000. Adding 10000 passes the
    // 64-bit limit, so the sum needs its own check besides the one on the conversion. Currency
    // never falls back to a numeric as integers do.
    cases.push_back({I(922337203685477), Y(10000), "error 1988"});
    cases.push_back({Y(0), N(1e30, 2), "error 1988"});
    // Day 0 stays 0 whatever is added, so it must be tested for before any arithmetic.
    cases.push_back({D(0), I(10), "D 0"});
    cases.push_back({D(day2000), I(1), "D 2451546"});
    // Reaching 0 exactly is still allowed; only results below it are errors.
    cases.push_back({D(day2000), I(-day2000), "D 0"});
    // For dates the fraction is cut towards zero: 1.9 adds one day and -1.9 takes one away.
    // Rounding would move two days.
    cases.push_back({D(day2000), N(1.9, 1), "D 2451546"});
    cases.push_back({D(day2000), N(-1.9, 1), "D 2451544"});
    cases.push_back({D(0), N(5.0), "D 0"});
    cases.push_back({D(max_day), I(1), "error 2034"});  // never a negative day number
    cases.push_back({D(5), I(-10), "error 2034"});
    cases.push_back({D(5), I(max64), "error 2034"});
    // A double outside the integer range, or NaN, has no defined conversion to an integer in C++,
    // so such amounts must be refused before they are converted.
    cases.push_back({D(5), N(1e300), "error 2034"});
    cases.push_back({D(5), N(NAN), "error 2034"});
    // Datetimes count in seconds: 86401 is one day and one second, hence the next day at 1000
    // milliseconds.
    cases.push_back({T(day2000, 0), I(86401), "T 2451546 1000"});
    cases.push_back({T(day2000, 0), N(0.5, 1), "T 2451545 1000"});  // 0.5 rounds to 1 second
    // Datetimes round where dates cut: -0.5 becomes -1 second, which borrows a day and leaves
    // 86400000 - 1000 = 86399000 milliseconds.
    cases.push_back({T(day2000, 0), N(-0.5, 1), "T 2451544 86399000"});
    cases.push_back({T(day2000, 86399500), I(1), "T 2451546 500"});
    cases.push_back({T(day2000, 0), I(-86401), "T 2451543 86399000"});
    cases.push_back({T(0, 0), I(5), "T 0 0"});
    cases.push_back({T(max_day, 86399000), I(1), "error 2034"});
    // Going back 86400 seconds from day 1 reaches day 0, and the last second would need day -1.
    cases.push_back({T(1, 0), I(-86401), "error 2034"});
    cases.push_back({T(day2000, 0), N(1e300), "error 2034"});
    // .NULL. on either side.
    for (Variant const& v : {X(), I(1), N(1.0, 1), Y(1), D(1), T(1, 0)}) {
        cases.push_back({X(), v, ".NULL."});
        // The null and null pair is already in the table from the line above, so it is skipped
        // here.
        if (v.type != type_null) cases.push_back({v, X(), ".NULL."});
    }
    // A type that cannot be added is reported even beside .NULL., so the type check has to come
    // before the null result.
    cases.push_back({X(), F(), "error 107"});
    cases.push_back({X(), L(true), "error 107"});
    cases.push_back({F(), X(), "error 107"});
    cases.push_back({L(true), X(), "error 107"});
    // Mismatches.
    cases.push_back({D(day2000), D(day2000), "error 107"});
    cases.push_back({D(day2000), Y(10000), "error 107"});
    cases.push_back({D(day2000), T(day2000, 0), "error 107"});
    cases.push_back({T(day2000, 0), T(day2000, 0), "error 107"});
    cases.push_back({Y(1), D(1), "error 107"});
    // Addition is not symmetric for dates: a date plus an integer works, an integer plus a date
    // does not.
    cases.push_back({I(1), D(1), "error 107"});
    cases.push_back({N(1.0), T(1, 0), "error 107"});
    cases.push_back({L(true), L(true), "error 107"});
    cases.push_back({F(), I(1), "error 107"});
    cases.push_back({I(1), L(false), "error 107"});
    cases.push_back({I(1), C("1"), "error 107"});
    cases.push_back({C("1"), N(1.0), "error 107"});
    for (auto const& c : cases) {
        SCOPED_TRACE(describe(c.left) + " + " + describe(c.right));
        EXPECT_EQ(add(c), c.expected);
    }
}

TEST(Add, ObjectsTakePartInNothing) {
    object_ctl_st block{{1}, {1}, {false}, false};
    Variant o = object_value(&block);
    EXPECT_EQ(add({X(), o, ""}), "error 107");
    EXPECT_EQ(add({o, X(), ""}), "error 107");
    EXPECT_EQ(add({o, I(1), ""}), "error 107");
    EXPECT_EQ(add({o, o, ""}), "error 107");
    o.release(nullptr);
    // The block starts with a handle count of 1, so after the value and all its copies have gone
    // the count must be back there.
    EXPECT_EQ(block.handles, 1);
}

TEST(Add, ReferencesOnTheLeftAreFollowed) {
    Variant target = I(2), reference, right = I(3);
    target.ref(nullptr, &reference, nullptr);
    inline_variant_add(&reference, &right);
    // The sum lands in the target, and the left operand itself must stay a reference.
    EXPECT_EQ(reference.type, type_pointer);
    EXPECT_EQ(describe(target), "I 5");

    Variant x = I(1), to_x;
    x.ref(nullptr, &to_x, nullptr);
    Variant null_target = X(), to_null;
    null_target.ref(nullptr, &to_null, nullptr);
    inline_variant_add(&to_null, &right);
    EXPECT_EQ(describe(null_target), ".NULL.");
    // A reference on the right is never followed.
    EXPECT_EQ(outcome([&] {
                  // x still holds 1 here, so following the right operand would give "I 2" instead
                  // of the error.
                  Variant left = I(1);
                  inline_variant_add(&left, &to_x);
                  return describe(left);
              }),
              "error 107");
    EXPECT_EQ(outcome([&] {
                  // With the same reference on both sides, following the left one must not make
                  // the right one count as followed too.
                  inline_variant_add(&to_x, &to_x);
                  return describe(x);
              }),
              "error 107");
}

// The left integer has to become currency for this sum, and the sum overflows. If the new tag were
// written before the check, the old integer would afterwards be read as a currency count.
TEST(Add, FailedCurrencyLeavesTheTagAlone) {
    Variant left = I(922337203685477);
    Variant right = Y(10000);
    EXPECT_THROW(inline_variant_add(&left, &right), RuntimeError);
    EXPECT_EQ(left.type, type_integer);
}

TEST(Subtract, ByTypePair) {
    std::vector<Case> cases;
    cases.push_back({I(5), I(3), "I 2"});
    cases.push_back({I(min64), I(1), "N -9.2233720368547758e+18 (0)"});
    cases.push_back({I(max64), I(-1), "N 9.2233720368547758e+18 (0)"});
    cases.push_back({I(0), I(min64), "N 9.2233720368547758e+18 (0)"});
    // -1 - (-2^63) is 2^63 - 1, which just fits. Subtracting by negating the right operand and
    // adding would go wrong, since 2^63 itself has no 64-bit integer.
    cases.push_back({I(-1), I(min64), "I 9223372036854775807"});  // no false overflow
    cases.push_back({I(1), N(0.5, 1), "N 0.5 (1)"});
    cases.push_back({N(0.5, 1), I(1), "N -0.5 (1)"});
    cases.push_back({N(0.3, 1), N(0.1, 1), "N 0.20000000000000001 (1)"});
    cases.push_back({N(1.0, 1), N(0.25), "N 0.75 (-1)"});
    cases.push_back({N(2.0, 0), N(0.125, 3), "N 1.875 (3)"});
    cases.push_back({Y(10000), I(1), "Y 0"});
    cases.push_back({I(1), Y(1), "Y 9999"});
    // 0.12345 is rounded to 1235 ten-thousandths first: 1235 - 10000 = -8765.
    cases.push_back({N(0.12345, 5), Y(10000), "Y -8765"});
    cases.push_back({Y(10000), N(0.12345, 5), "Y 8765"});
    cases.push_back({Y(5), Y(7), "Y -2"});
    cases.push_back({Y(min64), Y(1), "error 1988"});
    cases.push_back({Y(max64), N(-0.0001, 4), "error 1988"});
    cases.push_back({D(0), I(1), "D 0"});
    cases.push_back({D(day2000), I(1), "D 2451544"});
    cases.push_back({D(day2000), I(-1), "D 2451546"});
    cases.push_back({D(3), I(10), "error 2034"});
    cases.push_back({D(3), I(min64), "error 2034"});
    cases.push_back({D(max_day), I(-1), "error 2034"});
    cases.push_back({D(day2000), N(1.9, 1), "D 2451544"});
    cases.push_back({D(day2000), N(-1.9, 1), "D 2451546"});
    cases.push_back({D(0), N(1.0), "D 0"});
    // Only the difference of two dates gives an integer, the signed number of days.
    cases.push_back({D(day2000), D(day2000 + 1), "I -1"});
    cases.push_back({D(day2000 + 10), D(day2000), "I 10"});
    // With day 0 on either side the answer is 0, not the distance from day 0.
    cases.push_back({D(0), D(day2000), "I 0"});
    cases.push_back({D(day2000), D(0), "I 0"});
    cases.push_back({T(day2000, 0), I(86401), "T 2451543 86399000"});  // 23:59:59 two days earlier
    cases.push_back({T(day2000, 0), I(-1), "T 2451545 1000"});
    // 500 - 1000 is -500 milliseconds, so a day is borrowed: 86400000 - 500 = 86399500.
    cases.push_back({T(day2000, 500), N(0.5, 1), "T 2451544 86399500"});
    cases.push_back({T(0, 0), I(1), "T 0 0"});
    cases.push_back({T(1, 0), I(86401), "error 2034"});
    cases.push_back({T(max_day, 0), I(-86400), "error 2034"});
    cases.push_back({T(day2000, 0), T(day2000, 0), "error 107"});
    cases.push_back({D(day2000), T(day2000, 0), "error 107"});
    cases.push_back({T(day2000, 0), D(day2000), "error 107"});
    cases.push_back({D(day2000), Y(10000), "error 107"});
    cases.push_back({Y(10000), D(day2000), "error 107"});
    // Unlike addition, subtraction has no .NULL. result for this pair but reports a mismatch.
    cases.push_back({X(), I(1), "error 107"});
    cases.push_back({L(true), L(false), "error 107"});
    cases.push_back({C("a"), I(1), "error 107"});
    cases.push_back({I(1), C("a"), "error 107"});
    for (auto const& c : cases) {
        SCOPED_TRACE(describe(c.left) + " - " + describe(c.right));
        EXPECT_EQ(sub(c), c.expected);
    }
}

TEST(Subtract, ReferenceOnTheLeftIsFollowed) {
    Variant target = D(day2000), reference, right = I(1);
    target.ref(nullptr, &reference, nullptr);
    reference.sub(&right);
    EXPECT_EQ(reference.type, type_pointer);
    EXPECT_EQ(describe(target), "D 2451544");
    EXPECT_EQ(sub({I(1), reference, ""}), "error 107");
}

// The helpers signal a bad range with std::overflow_error, while the same sums through the
// operators are expected as error 2034.
TEST(DayHelpers, RangeOfTheDayNumber) {
    EXPECT_EQ(date_add_days(10, 5), 15);
    EXPECT_EQ(date_sub_days(10, -5), 15);
    EXPECT_THROW(date_add_days(max_day, 1), std::overflow_error);
    EXPECT_THROW(date_sub_days(0, 1), std::overflow_error);
    EXPECT_THROW(date_sub_days(max_day, -1), std::overflow_error);
    datetime_st t{10, -1};
    datetime_normalize(&t);
    EXPECT_EQ(t.day, 9);
    EXPECT_EQ(t.milliseconds, 86399999);
    // Whole days are carried in one go: 172800005 milliseconds are two days and 5.
    datetime_st u{10, 2 * 86400000 + 5};
    datetime_normalize(&u);
    EXPECT_EQ(u.day, 12);
    EXPECT_EQ(u.milliseconds, 5);
    datetime_st w{0, -1};
    EXPECT_THROW(datetime_normalize(&w), std::overflow_error);
}

TEST(AddSubtract, CharacterValues) {
    EXPECT_EQ(add({C("ab  "), C("cd"), ""}), "C 'ab  cd'");
    // Subtraction joins too, but first drops the left operand's trailing white space, which the
    // next row shows includes tabs.
    EXPECT_EQ(sub({C("ab  "), C("cd"), ""}), "C 'abcd'");
    EXPECT_EQ(sub({C("ab \t"), C(""), ""}), "C 'ab'");
    EXPECT_EQ(add({C(""), C(""), ""}), "C ''");
    EXPECT_EQ(add({C("ab"), X(), ""}), ".NULL.");
    EXPECT_EQ(add({X(), C("ab"), ""}), ".NULL.");
    EXPECT_EQ(sub({C("ab"), I(1), ""}), "error 107");
}

TEST(AddSubtract, JoiningKeepsTheOperandsCounted) {
    String left_text("left  "), right_text("right");
    Variant left, right;
    left.set_string(left_text);
    right.set_string(right_text);
    inline_variant_add(&left, &right);
    EXPECT_EQ(describe(left), "C 'left  right'");
    EXPECT_EQ(left_text.buffer()->refs, 1);  // the left's old text was given back
    // One count is the String's own and one is the right operand's; the joined text is a separate
    // buffer and holds neither.
    EXPECT_EQ(right_text.buffer()->refs, 2);
    left.release(nullptr);

    Variant null_right = X();
    left.set_string(left_text);
    inline_variant_add(&left, &null_right);
    EXPECT_EQ(left.type, type_null);
    EXPECT_EQ(left_text.buffer()->refs, 1);
}

TEST(AddSubtract, ArraysTakePartInNothing) {
    Array a(2);
    Variant v;
    v.set_array(&a);
    // The value keeps its own share of the storage, so dropping this one leaves v as the sole
    // holder and the final count of 1 is exact.
    a.release(nullptr);
    EXPECT_EQ(add({X(), v, ""}), "error 107");
    EXPECT_EQ(add({v, X(), ""}), "error 107");
    EXPECT_EQ(add({v, v, ""}), "error 107");
    EXPECT_EQ(add({I(1), v, ""}), "error 107");
    EXPECT_EQ(sub({v, I(1), ""}), "error 107");
    EXPECT_EQ(v.array().storage->refs, 1);  // the failed operations kept no copies
}
