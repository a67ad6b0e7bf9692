// *, /, ^, MOD and the unary numeric operations, pair by pair.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "values/arith_muldiv.h"

using namespace tarvokit;

namespace {

// Marks a numeric without a stated number of decimals; describe() prints it as d-1.
constexpr uint64_t U = decimals_unspecified;
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// Spreads a signed 64-bit count over the three words of a 96-bit two's complement number. The top
// word repeats the sign: -1 becomes -1, 0xFFFFFFFF, 0xFFFFFFFF. With 0 on top the same words would
// read as 2^64 - 1.
money_type_st count96(int64_t count) {
    return money_type_st{static_cast<int32_t>(count < 0 ? -1 : 0),
                         static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32),
                         static_cast<uint32_t>(count)};
}

// A number value written compactly: I(…), N(…, decimals), Y(count).
struct Num {
    uint8_t tag;
    double x = 0;
    // Holds the integer, the currency count in ten-thousandths or, under the tag 0xFF, the
    // expected error number.
    int64_t whole = 0;
    uint64_t decimals = 0;

    // Dates, logicals and nulls get only a tag and no content, which is enough because each table
    // here expects them to be refused. The string case holds a buffer, so callers release what
    // they get.
    Variant make() const {
        Variant v;
        switch (tag) {
        case type_integer: v.set_integer(whole); break;
        case type_numeric: v.set_float(x, decimals); break;
        case type_money: v.set(count96(whole)); break;
        case type_string: v.set(String("7")); break;
        default: v.type = tag;
        }
        return v;
    }
};

Num I(int64_t v) { return {type_integer, 0, v, 0}; }
Num N(double v, uint64_t d = U) { return {type_numeric, v, 0, d}; }
Num Y(int64_t count) { return {type_money, 0, count, 0}; }
Num C() { return {type_string}; }
Num D() { return {type_date}; }
Num L() { return {type_true}; }
Num X() { return {type_null}; }
// 0xFF only marks an expected error and is never turned into a value, so expected() has to test
// for it before it calls make().
Num Err(int number) { return {0xFF, 0, number, 0}; }  // expected error

// What a result should be: tag, value and decimals.
std::string describe(Variant const& v) {
    char buffer[96];
    switch (v.type) {
    case type_integer: std::snprintf(buffer, sizeof buffer, "I %lld", (long long)v.i.value); break;
    case type_numeric:
        // 17 significant digits tell any two doubles apart, so comparing the texts compares the
        // numbers exactly. A negative zero prints as "-0" and is kept apart from 0.
        std::snprintf(buffer, sizeof buffer, "N %.17g d%lld", v.n.value,
                      v.n.decimals == U ? -1LL : (long long)v.n.decimals);
        break;
    case type_money: {
        // Only the top word carries the sign. The lower two are unsigned and widen with zeros, so
        // joining them cannot disturb the words above.
        __int128 c = (static_cast<__int128>(v.y.hi) << 64) |
                     (static_cast<__int128>(v.y.mid) << 32) | v.y.lo;
        std::snprintf(buffer, sizeof buffer, "Y %lld", (long long)c);
        break;
    }
    default: std::snprintf(buffer, sizeof buffer, "tag %d", v.type);
    }
    return buffer;
}

// Builds the expected value and prints it through the same describe() as the result, so tag,
// number and decimals must all agree.
std::string expected(Num const& n) {
    if (n.tag == 0xFF) return "error " + std::to_string(n.whole);
    Variant v = n.make();
    return describe(v);
}

// Runs an operation that changes its operand in place and turns the end state into text. Only
// RuntimeError becomes "error N"; any other exception leaves the function and fails the test.
std::string outcome(std::function<void(Variant&)> const& op, Num const& left) {
    Variant v = left.make();
    try {
        op(v);
    } catch (RuntimeError const& e) {
        // A failed operation must leave the operand in a state that can still be released.
        v.release(nullptr);
        return "error " + std::to_string(e.number);
    }
    std::string text = describe(v);
    v.release(nullptr);
    return text;
}

struct BinaryCase {
    Num left, right, result;
};

// Taking the operator as a member pointer lets one loop serve mul, div and pow. The right operand
// is built afresh for each row, and a mismatch does not stop the rows after it. Rows are counted
// from 1 in the message.
void check_binary(char const* name, void (Variant::*op)(Variant const*),
                  std::initializer_list<BinaryCase> cases) {
    int row = 0;
    for (auto const& c : cases) {
        ++row;
        Variant right = c.right.make();
        std::string got = outcome([&](Variant& v) { (v.*op)(&right); }, c.left);
        EXPECT_EQ(got, expected(c.result)) << name << " row " << row << ": " << expected(c.left)
                                           << " with " << expected(c.right);
        right.release(nullptr);
    }
}

}  // namespace

// Integers stay integers until the product leaves 64 bits: 3037000500 squared is
// 9223372037000250000, above the limit of 9223372036854775807, so it turns numeric with 0
// decimals. The decimals of numerics add up, 2 + 1 = 3, and from 16 on they become unspecified.
TEST(Multiply, EveryPair) {
    // A product of two currency counts is scaled twice and must be divided by 10000 again: 5000 *
    // 10001 / 10000 = 5000.5, rounded to 5001. For 1e16 times the count 1, the numeric is 1e20 as
    // a count, too wide for 64 bits, although the final 1e16 fits. The range may thus be checked
    // only on the result.
    check_binary("*", &Variant::mul, {
        {I(6), I(7), I(42)},
        {I(-3), I(4), I(-12)},
        {I(5), I(-1), I(-5)},
        {I(I64_MAX), I(-1), I(-I64_MAX)},
        {I(3037000500), I(3037000500), N(9223372037000250000.0, 0)},  // overflow: numeric
        {I(I64_MIN), I(-1), N(9223372036854775808.0, 0)},
        {I(int64_t{1} << 62), I(-4), N(-18446744073709551616.0, 0)},
        {I(2), N(1.5, 1), N(3.0, 1)},
        {N(1.5, 2), I(3), N(4.5, 2)},
        {N(0.25, 2), N(0.5, 1), N(0.125, 3)},
        {N(0.5, 8), N(0.5, 8), N(0.25, U)},  // 16 decimals is not below 16
        {N(0.5, 7), N(0.5, 8), N(0.25, 15)},
        {N(2, U), N(0.5, 1), N(1, U)},
        {I(3), Y(15000), Y(45000)},
        {Y(15000), I(-2), Y(-30000)},
        {N(0.5, 1), Y(10001), Y(5001)},         // 0.50005 rounds half away
        {Y(20000), N(1.23456, 5), Y(24692)},     // the numeric first rounds to 1.2346
        {N(1e16, 0), Y(1), Y(10000000000000000)},  // a numeric beyond 64-bit counts
        {Y(15000), Y(15000), Y(22500)},
        {Y(1), Y(5000), Y(1)},
        {Y(-1), Y(5000), Y(-1)},
        {Y(9223372036854770000), I(2), Err(1988)},
        {Y(9223372036854770000), Y(9223372036854770000), Err(1988)},
        {N(1e30, 0), Y(10000), Err(1988)},
        {I(I64_MAX), Y(10000), Err(1988)},
        {C(), I(1), Err(11)},
        {I(1), C(), Err(11)},
        {D(), I(2), Err(11)},
        {L(), I(2), Err(11)},
        {X(), I(2), Err(11)},
    });
}

// Without currency, a finite whole quotient that fits 64 bits comes back as an integer, even from
// two numerics: 7.5 / 2.5 gives 3. Others are numeric with unspecified decimals. Division by zero
// gives an infinity there, but error 1988 as soon as currency is involved.
TEST(Divide, EveryPair) {
    double inf = std::numeric_limits<double>::infinity();
    // Currency quotients are scaled up before dividing and then rounded: 1 / 3.0000 is 10000 *
    // 10000 / 30000 = 3333. The numeric 0.00001 is a tenth of a currency unit and rounds to 0, so
    // that row ends as a division by zero.
    check_binary("/", &Variant::div, {
        {I(6), I(3), I(2)},
        {I(7), I(2), N(3.5, U)},
        {I(-7), I(2), N(-3.5, U)},
        {I(1), I(0), N(inf, U)},
        {I(-1), I(0), N(-inf, U)},
        {I(I64_MIN), I(-1), N(9223372036854775808.0, U)},
        {N(7.5, 1), N(2.5, 1), I(3)},
        {N(1, 0), N(3, 0), N(1.0 / 3, U)},
        {I(6), N(2.0, 1), I(3)},
        {N(7.0, 1), I(2), N(3.5, U)},
        {N(6.0, 1), N(0.0, 1), N(inf, U)},
        {N(1e300, 0), N(1e-10, 0), N(inf, U)},  // infinite: stays numeric
        {N(1e19, 0), I(1), N(1e19, U)},           // integral but beyond 64 bits
        {N(-9223372036854775808.0, 0), I(1), I(I64_MIN)},
        {Y(100000), I(3), Y(33333)},
        {Y(20000), I(3), Y(6667)},
        {Y(-20000), I(3), Y(-6667)},
        {Y(10000), I(0), Err(1988)},
        {Y(I64_MIN), I(-1), Err(1988)},  // the quotient leaves the range
        {I(1), Y(30000), Y(3333)},
        {I(0), Y(0), Err(1988)},
        {N(1.5, 1), Y(20000), Y(7500)},
        {N(1.0, 0), Y(0), Err(1988)},
        {Y(30000), N(1.5, 1), Y(20000)},
        {Y(10000), N(0.00001, 5), Err(1988)},  // the numeric is 0.0000 as currency
        {Y(10000), Y(30000), Y(3333)},
        {Y(20000), Y(30000), Y(6667)},
        {Y(10000), Y(0), Err(1988)},
        {C(), I(1), Err(11)},
        {I(1), D(), Err(11)},
    });
}

// The power is numeric even for whole results, so 2 ^ 10 is not an integer 1024. Currency enters
// by its value, not its count: 40000 is 4, whose power 0.5 is 2. A negative base with a fractional
// exponent has no real result and gives error 78, while overflow just gives infinity.
TEST(Power, EveryPair) {
    double inf = std::numeric_limits<double>::infinity();
    check_binary("^", &Variant::pow, {
        {I(2), I(10), N(1024, U)},
        {I(2), I(-1), N(0.5, U)},
        {N(-8, 0), N(1.0 / 3, U), Err(78)},
        {Y(40000), N(0.5, 1), N(2, U)},
        {I(9), Y(5000), N(3, U)},
        {I(10), I(400), N(inf, U)},
        {N(0, 0), I(-1), N(inf, U)},
        {C(), I(1), Err(11)},
        {I(1), X(), Err(11)},
    });
}

// The smallest 64-bit number has no positive counterpart. As an integer it stays what it was, as
// currency it is an error.
TEST(Negate, EveryTag) {
    struct Case {
        Num value, result;
    } const cases[] = {
        {I(5), I(-5)},
        {I(I64_MIN), I(I64_MIN)},  // no overflow test
        {N(1.5, 2), N(-1.5, 2)},
        {N(0, U), N(-0.0, U)},
        {Y(15000), Y(-15000)},
        {Y(I64_MIN), Err(1988)},
        {C(), Err(11)},
        {D(), Err(11)},
    };
    for (auto const& c : cases) {
        Variant v = c.value.make();
        std::string got = outcome(
            [&](Variant& out) {
                // val_negative() writes to a separate result, so the starting value I(0) is given
                // up first; v stays the source and is released after the check.
                out.release(nullptr);
                v.val_negative(nullptr, &out);
            },
            I(0));
        EXPECT_EQ(got, expected(c.result)) << expected(c.value);
        v.release(nullptr);
    }
    Variant target, reference, out;
    target.set_integer(1);
    target.ref(nullptr, &reference, nullptr);
    EXPECT_THROW(reference.val_negative(nullptr, &out), RuntimeError);  // not followed
    reference.release(nullptr);
}

namespace {

struct UnaryCase {
    Num value, result;
};

// The unary counterpart of check_binary(): the operand is changed in place and its new content
// compared.
void check_unary(char const* name, void (Variant::*op)(), std::initializer_list<UnaryCase> cases) {
    for (auto const& c : cases) {
        std::string got = outcome([&](Variant& v) { (v.*op)(); }, c.value);
        EXPECT_EQ(got, expected(c.result)) << name << " of " << expected(c.value);
    }
}

}  // namespace

// Only an integer operand can give an integer root, and only if the root is whole: 16 gives 4, but
// the numeric 16 gives the numeric 4. Currency goes by its value, so the count 22500 is 2.25 and
// its root the numeric 1.5.
TEST(Sqrt, EveryTag) {
    check_unary("sqrt", &Variant::sqrt, {
        {I(16), I(4)},
        {I(2), N(std::sqrt(2.0), U)},
        {I(0), I(0)},
        {I(-1), Err(61)},
        {N(2.25, 2), N(1.5, U)},
        {N(16, 0), N(4, U)},  // a numeric stays numeric
        {N(-0.01, 2), Err(61)},
        {Y(22500), N(1.5, U)},
        {Y(-1), Err(61)},
        {C(), Err(11)},
        {X(), Err(11)},
    });
    // A reference is followed: the value becomes the root, the target stays.
    Variant target, reference;
    target.set_integer(16);
    target.ref(nullptr, &reference, nullptr);
    reference.sqrt();
    EXPECT_EQ(describe(reference), "I 4");
    EXPECT_EQ(describe(target), "I 16");

    Variant text, text_reference;
    text.set(String("x"));
    text.ref(nullptr, &text_reference, nullptr);
    // The target's type has to be checked before the reference is replaced, or the failed call
    // would lose it.
    EXPECT_THROW(text_reference.sqrt(), RuntimeError);
    EXPECT_EQ(text_reference.type, type_pointer);  // left alone
    text_reference.release(nullptr);
    text.release(nullptr);
}

// With 2 decimals 2.999 becomes 3.00 and then 3, while 2.994 becomes 2.99 and then 2. Infinities
// go to the ends of the integer range and NaN to 0, but a finite 1e20 stays numeric. Currency
// -1.25 goes down to -2. Wrong types give error 107 here, not 11.
TEST(Floor, EveryTag) {
    double inf = std::numeric_limits<double>::infinity();
    check_unary("floor", &Variant::floor, {
        {I(7), I(7)},
        {N(2.999, 2), I(3)},  // first rounded to its 2 decimals
        {N(2.999, U), I(2)},
        {N(2.994, 2), I(2)},
        {N(-1.5, 1), I(-2)},
        {N(-0.0, 1), I(0)},
        {N(1e20, 0), N(1e20, 0)},  // beyond 64 bits: a whole numeric
        {N(inf, U), I(I64_MAX)},
        {N(-inf, U), I(I64_MIN)},
        {N(std::nan(""), U), I(0)},
        {Y(-12500), Y(-20000)},
        {Y(12500), Y(10000)},
        {Y(-20000), Y(-20000)},
        {Y(I64_MIN), Err(1988)},  // one unit further leaves the range
        {C(), Err(107)},
        {D(), Err(107)},
    });
}

// Unlike floor, the decimals are ignored: 3.001 with 2 decimals gives 4, where rounding first
// would give 3. The largest currency count has no whole unit above it within the range.
TEST(Ceiling, EveryTag) {
    check_unary("ceil", &Variant::ceil, {
        {I(-7), I(-7)},
        {N(3.001, 2), I(4)},  // no rounding to the decimals first
        {N(-1.5, 1), I(-1)},
        {N(2.0, 1), I(2)},
        {Y(10000), Y(10000)},
        {Y(12500), Y(20000)},
        {Y(-12500), Y(-10000)},
        {Y(I64_MAX), Err(1988)},
        {C(), Err(107)},
    });
}

// The result is a - b * floor(a / b): for -7 and 2 the floor is -4, and -7 + 8 = 1, where the C++
// % operator gives -1. A zero divisor returns the dividend. The smallest integer with -1 needs
// care, as C++ leaves that % undefined; the answer is 0.
TEST(Modulus, TakesTheSignOfTheDivisor) {
    struct Case {
        Num a, b, result;
    } const cases[] = {
        {I(-7), I(2), I(1)},
        {I(7), I(-2), I(-1)},
        {I(7), I(2), I(1)},
        {I(6), I(3), I(0)},
        {N(7.5, 1), I(2), N(1.5, 1)},
        {I(5), I(0), I(5)},            // the dividend's value
        {N(5.5, 1), N(0, 0), N(5.5, 1)},
        {I(0), I(0), I(0)},
        {Y(100000), I(3), Y(10000)},
        {Y(-75000), Y(20000), Y(5000)},
        {C(), I(1), Err(11)},
        {I(1), D(), Err(11)},
        // Exact past 2^53: doubles would give 65, 64 and the like.
        {I(1000000000000000001), I(3), I(2)},
        {I(-1000000000000000001), I(3), I(1)},
        {I(1000000000000000001), I(-3), I(-1)},
        {I(I64_MAX), I(I64_MAX - 1), I(1)},
        {I(I64_MIN), I(3), I(1)},
        {I(I64_MIN), I(-1), I(0)},
        {I(I64_MIN), I(I64_MAX), I(I64_MAX - 1)},
        {Y(9000000000000000001), I(7), Y(40001)},
        {Y(-9000000000000000001), Y(70000), Y(29999)},
        {I(1000000000000000001), Y(30000), Y(20000)},
    };
    for (auto const& c : cases) {
        Variant a = c.a.make(), b = c.b.make(), result;
        std::string got;
        // outcome() expects the result in the left operand, but MOD writes to a third value, so
        // the error is turned into text here.
        try {
            variant_mod(nullptr, &a, &b, &result);
            got = describe(result);
        } catch (RuntimeError const& e) {
            got = "error " + std::to_string(e.number);
        }
        EXPECT_EQ(got, expected(c.result)) << "MOD(" << expected(c.a) << ", " << expected(c.b) << ")";
        EXPECT_EQ(describe(a), expected(c.a));  // the operands stay
        a.release(nullptr);
        b.release(nullptr);
        result.release(nullptr);
    }
}
