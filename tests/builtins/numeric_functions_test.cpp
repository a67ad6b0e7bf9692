// Numeric, bit and financial built-ins through the built-in library's rows,
// with arguments already of the types the rows declare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "builtins/row_value.h"
#include "tarvokit/runtime.h"
#include "support/builtin_rows.h"
#include "tarvokit/screen.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Calls numeric, bit and financial built-ins by name and compares the answers with fixed
// expectations. Tables of cases go through call(), which renders a result as a type letter and
// value, "X" for null, or "error N". Where text would hide the exact double or the decimals,
// result() hands back the raw value instead. That value is one fixture member reused by each
// result() call, so a reference to it is good only until the next one. Each test runs on its own
// runtime and main stack.
class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

struct NumericFunctions : ::testing::Test {
    // Members are initialised in the order they are declared, not in the order of this list:
    // screen, then rt, then stack. The stack is read from rt, so rt must stay declared before it.
    NumericFunctions() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~NumericFunctions() override {
        // The release works through the runtime's stack, so it has to come before shutdown and
        // delete.
        value.release(stack);
        rt->shutdown();
        delete rt;
    }
    std::string call(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    // The result value itself, or the error number as an integer -n.
    Variant& result(char const* name, std::vector<Arg> const& args) {
        // The member still holds the answer of the previous call; it is given up here before the
        // row writes a new one.
        value.release(stack);
        int error = call_row_value(rt, stack, name, args, &value);
        // A row failing with error 11 leaves the integer -11, so a failed call still yields a
        // value the test can look at.
        if (error) value.set_integer(-error);
        return value;
    }

    QuietScreen screen;
    Runtime* rt;
    VmStack* stack;
    Variant value;
};

constexpr int64_t most_negative = std::numeric_limits<int64_t>::min();

// One table line: the built-in's name, its arguments in order, and the rendered result or error
// expected. Num takes a value and its decimals; Money takes ten-thousandths, so Money(25000) is
// 2.5.
struct Case {
    char const* name;
    std::vector<Arg> args;
    char const* shown;
};

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Negative places round left of the
// point, so 1234.5 at -2 is 1200, while 25 places leave 2.345 as it was. A null in either position
// gives null. Both near-integer cases expect 3: FLOOR takes 2.999999 up, and CEILING does not take
// 2.000001 down to 2.
TEST_F(NumericFunctions, RoundsAndTakesIntegerParts) {
    Case const cases[] = {
        {"round", {Num(2.5, 1), I(0)}, "I:3"},
        {"round", {Num(-2.5, 1), I(0)}, "I:-3"},
        {"round", {I(5), I(2)}, "I:5"},
        {"round", {Num(2.345, 3), I(2)}, "N:2.35"},
        {"round", {Num(1234.5, 1), I(-2)}, "N:1200"},
        {"round", {Num(2.345, 3), I(25)}, "N:2.345"},
        {"round", {Money(25000), I(0)}, "Y:3.0000"},
        {"round", {C("x"), I(2)}, "error 107"},
        {"round", {Num(1.5, 1), I(int64_t{1} << 40)}, "error 39"},
        {"round", {Null(), I(2)}, "X"},
        {"round", {Num(1.5, 1), Null()}, "X"},
        {"int", {I(-2)}, "I:-2"},
        {"int", {Null()}, "X"},
        {"floor", {Num(-2.5, 1), }, "I:-3"},
        {"floor", {Num(2.999999, 2)}, "I:3"},
        {"ceiling", {Num(2.000001, 2)}, "I:3"},
        {"floor", {C("x")}, "error 107"},
        {"ceiling", {C("x")}, "error 107"},
        {"floor", {Null()}, "X"},
        {"sqrt", {I(16)}, "I:4"},
        {"sqrt", {I(2)}, "N:1.4142135623731"},
        {"sqrt", {I(-1)}, "error 61"},
        {"sqrt", {C("x")}, "error 11"},
        {"sqrt", {Null()}, "X"},
    };
    for (Case const& c : cases) EXPECT_EQ(call(c.name, c.args), c.shown) << c.name;
    // The rendered text does not show the decimals, so this checks separately that they drop from
    // 3 to 2.
    EXPECT_EQ(result("round", {Num(2.345, 3), I(2)}).n.decimals, 2u);
}

TEST_F(NumericFunctions, AbsoluteValueOfEveryKind) {
    EXPECT_EQ(call("abs", {I(-7)}), "I:7");
    EXPECT_EQ(call("abs", {Money(-15000)}), "Y:1.5000");
    EXPECT_EQ(call("abs", {C("x")}), "error 11");
    EXPECT_EQ(call("abs", {Null()}), "X");
    // This name and the later one refer to the same fixture value, so the checks on the first
    // result must be finished before the second call.
    Variant& n = result("abs", {Num(-2.25, 2)});
    EXPECT_EQ(n.type, type_numeric);
    EXPECT_EQ(n.n.value, 2.25);
    EXPECT_EQ(n.n.decimals, 2u);
    // The most negative integer has no integer opposite: it becomes the
    // numeric 2^63 with no decimals instead of staying negative.
    Variant& big = result("abs", {I(most_negative)});
    EXPECT_EQ(big.type, type_numeric);
    // 2^63 is a power of two and exactly representable as a double, so an exact comparison works.
    EXPECT_EQ(big.n.value, 9223372036854775808.0);
    EXPECT_EQ(big.n.decimals, 0u);
}

// The remainder is the floored one: -7 - 3 * (-3) = 2 and 7 - (-3) * (-3) = -2. An integer divisor
// of 0 gives the dividend back, but a currency dividend with divisor 0 is error 1988.
TEST_F(NumericFunctions, ModTakesTheSignOfTheDivisor) {
    Case const cases[] = {
        {"mod", {I(-7), I(3)}, "I:2"},
        {"mod", {I(7), I(-3)}, "I:-2"},
        {"mod", {I(7), I(0)}, "I:7"},
        {"mod", {Num(7.5, 1), I(2)}, "N:1.5"},
        {"mod", {Money(70000), I(0)}, "error 1988"},
        {"mod", {C("a"), I(2)}, "error 11"},
        {"mod", {Null(), I(2)}, "X"},
        {"mod", {I(2), Null()}, "X"},
    };
    for (Case const& c : cases) EXPECT_EQ(call(c.name, c.args), c.shown) << c.name;
}

TEST_F(NumericFunctions, FloatingPointFunctions) {
    double const pi = 3.141592653589793;
    EXPECT_EQ(result("pi", {}).n.value, pi);
    EXPECT_EQ(result("pi", {}).n.decimals, decimals_unspecified);
    EXPECT_DOUBLE_EQ(result("rtod", {Num(pi, decimals_unspecified)}).n.value, 180.0);
    EXPECT_DOUBLE_EQ(result("sin", {Num(pi / 2, decimals_unspecified)}).n.value, 1.0);
    // The first argument is y and the second x: (1, -1) lies in the second quadrant, at 3*pi/4.
    // Swapped arguments would give -pi/4.
    EXPECT_DOUBLE_EQ(result("atn2", {Num(1, 0), Num(-1, 0)}).n.value, 3 * pi / 4);
    EXPECT_DOUBLE_EQ(result("log10", {Num(1000, 0)}).n.value, 3.0);
    EXPECT_DOUBLE_EQ(result("exp", {Num(1, 0)}).n.value, std::exp(1.0));
    // The math library reports domain errors through its results.
    EXPECT_TRUE(std::isinf(result("log", {Num(0, 0)}).n.value));
    EXPECT_TRUE(std::isnan(result("log", {Num(-1, 0)}).n.value));
    for (char const* name : {"sin", "cos", "tan", "asin", "acos", "atan", "rtod"})
        EXPECT_EQ(call(name, {Null()}), "X") << name;
    EXPECT_EQ(call("atn2", {Num(1, 0), Null()}), "X");
    EXPECT_EQ(call("dtor", {Num(1, 0)}), "error 1001");
}

// Bit positions count from 0, so setting bit 3 in 1 gives 9, and bit 63 is the sign bit. Positions
// and shift counts outside 0 to 63 are error 11. The right shift keeps the sign: -8 by 1 is -4,
// and the most negative integer by 63 is -1.
TEST_F(NumericFunctions, BitOperations) {
    Case const cases[] = {
        {"bitand", {I(12), I(10), I(8)}, "I:8"},
        {"bitor", {I(12), I(3)}, "I:15"},
        {"bitxor", {I(12), I(10)}, "I:6"},
        {"bitand", {I(12), I(10), Null()}, "X"},
        {"bitand", {C("a"), I(1)}, "error 107"},
        {"bitnot", {I(0)}, "I:-1"},
        {"bitset", {I(1), I(3)}, "I:9"},
        {"bitset", {I(0), I(63)}, "I:-9223372036854775808"},
        {"bitclear", {I(-1), I(0)}, "I:-2"},
        {"bittest", {I(5), I(2)}, "L:.T."},
        {"bittest", {I(5), I(1)}, "L:.F."},
        {"bittest", {I(5), Null()}, "X"},
        {"bittest", {I(5), I(64)}, "error 11"},
        {"bitset", {I(1), I(-1)}, "error 11"},
        {"bitclear", {I(1), I(64)}, "error 11"},
        {"bitlshift", {I(1), I(63)}, "I:-9223372036854775808"},
        {"bitlshift", {I(-1), I(1)}, "I:-2"},
        {"bitlshift", {I(1), I(64)}, "error 11"},
        {"bitrshift", {I(-8), I(1)}, "I:-4"},
        {"bitrshift", {I(most_negative), I(63)}, "I:-1"},
        {"bitrshift", {I(8), I(-1)}, "error 11"},
    };
    for (Case const& c : cases) EXPECT_EQ(call(c.name, c.args), c.shown) << c.name;
    // ABS of the most negative integer BITLSHIFT makes.
    Variant shifted;
    shifted.set_integer(most_negative);
    EXPECT_EQ(result("abs", {Value(&shifted)}).n.value, 9223372036854775808.0);
}

TEST_F(NumericFunctions, FinancialFormulas) {
    // Arguments are payment, rate and periods: 100 * (1.1^2 - 1) / 0.1 = 210.
    EXPECT_NEAR(result("fv", {Num(100, 0), Num(0.1, 1), I(2)}).n.value, 210.0, 1e-10);
    // At rate 0 the formula's limit, payment x periods.
    EXPECT_EQ(result("fv", {Num(100, 0), Num(0, 0), I(3)}).n.value, 300.0);
    // The comparison is exact, so the order of the divisions matters: 1000.0 / 3 could round
    // differently in the last bit.
    EXPECT_EQ(result("payment", {Num(1000, 0), Num(0, 0), Num(3, 0)}).n.value, 100000.0 / 3 / 100);
    double monthly = result("payment", {Num(1000, 0), Num(0.01, 2), Num(12, 0)}).n.value;
    EXPECT_NEAR(monthly, 88.84878867834166, 1e-9);
}

// Currency counts ten-thousandths, so 15000 becomes 1.5 with 4 decimals. The way back rounds
// halves away from zero, -1.23455 to -1.2346. An amount of 1e15 would need 1e19 units, beyond the
// 64-bit limit of about 9.22e18, and is error 1988.
TEST_F(NumericFunctions, ScaleAndCurrency) {
    EXPECT_EQ(call("scale", {Num(1.25, 2)}), "I:2");
    EXPECT_EQ(call("scale", {Num(1.25, decimals_unspecified)}), "I:-1");
    Variant& n = result("mton", {Money(15000)});
    EXPECT_EQ(n.type, type_numeric);
    EXPECT_EQ(n.n.value, 1.5);
    EXPECT_EQ(n.n.decimals, 4u);
    EXPECT_EQ(call("mton", {Null()}), "X");
    EXPECT_EQ(call("ntom", {Num(1.23456, 5)}), "Y:1.2346");
    EXPECT_EQ(call("ntom", {Num(-1.23455, 5)}), "Y:-1.2346");
    EXPECT_EQ(call("ntom", {Num(1e30, 0)}), "error 1988");
    EXPECT_EQ(call("ntom", {Num(1e15, 0)}), "error 1988");
    EXPECT_EQ(call("ntom", {Null()}), "X");
}

}  // namespace
