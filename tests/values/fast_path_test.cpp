// The inline operators the interpreter calls per operation give the same
// results and errors as the general functions, for the integer and numeric
// pairs they handle themselves and for the pairs they hand on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "tarvokit/collation.h"
#include "value_builders.h"
#include "values/operators.h"

using namespace tarvokit;
using namespace tarvokit::test;
using tarvokit::test::error_of;

namespace {

constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();

// Operands: the fast pairs with their edges, and pairs the general
// functions handle (currency, strings, dates, .NULL.).
std::vector<Variant> operands() {
    std::vector<Variant> v;
    for (int64_t x : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{7}, int64_t{-3}, I64_MAX,
                      I64_MIN, int64_t{1} << 53})
        v.push_back(I(x));
    v.push_back(N(2.5, 1));
    v.push_back(N(-2.5, 1));
    v.push_back(N(1.005, 3));
    v.push_back(N(0.1, 2));
    v.push_back(N(1e300, 2));
    v.push_back(N(3.0, 0));
    v.push_back(N(0.0, 0));
    v.push_back(N(1.0 / 3.0));
    v.push_back(N(123456.789, 25));
    v.push_back(N(std::nan(""), 0));
    v.push_back(Y(12345));
    v.push_back(C("a"));
    v.push_back(D(2451545));
    v.push_back(X());
    return v;
}

// The outcome of one operation: the result, or the error number.
template <typename Op>
std::string outcome(Variant const& left, Variant const& right, Op op) {
    Variant l(left);
    std::string text;
    int error = error_of([&] { op(&l, &right); });
    text = error != 0 ? "error " + std::to_string(error) : describe(l);
    l.release(nullptr);
    return text;
}

}  // namespace

TEST(FastPaths, ArithmeticMatchesTheGeneralFunctions) {
    auto all = operands();
    for (auto const& a : all) {
        for (auto const& b : all) {
            SCOPED_TRACE(describe(a) + " , " + describe(b));
            if (a.type == type_null || b.type == type_null) {
                EXPECT_EQ(outcome(a, b, inline_variant_add), outcome(a, b, variant_add_general));
                continue;  // the interpreter handles .NULL. before - * /
            }
            EXPECT_EQ(outcome(a, b, inline_variant_add), outcome(a, b, variant_add_general));
            EXPECT_EQ(outcome(a, b, inline_variant_sub),
                      outcome(a, b, [](Variant* l, Variant const* r) { l->sub(r); }));
            EXPECT_EQ(outcome(a, b, inline_variant_mul),
                      outcome(a, b, [](Variant* l, Variant const* r) { l->mul(r); }));
            EXPECT_EQ(outcome(a, b, inline_variant_div),
                      outcome(a, b, [](Variant* l, Variant const* r) { l->div(r); }));
        }
    }
}

TEST(FastPaths, ComparisonMatchesTheGeneralFunction) {
    auto all = operands();
    for (auto const& a : all) {
        for (auto const& b : all) {
            SCOPED_TRACE(describe(a) + " , " + describe(b));
            bool fast_null = false, general_null = false, exported_null = false;
            int fast = 0, general = 0, exported = 0;
            int fast_error = error_of([&] { fast = inline_variant_cmp(&a, &b, &fast_null, nullptr); });
            int general_error = error_of(
                [&] { general = variant_cmp_general(&a, &b, &general_null, nullptr); });
            int exported_error =
                error_of([&] { exported = variant_cmp(&a, &b, &exported_null, nullptr); });
            EXPECT_EQ(fast_error, general_error);
            EXPECT_EQ(exported_error, general_error);
            EXPECT_EQ(fast, general);
            EXPECT_EQ(exported, general);
            EXPECT_EQ(fast_null, general_null);
            EXPECT_EQ(exported_null, general_null);
        }
    }
}

TEST(FastPaths, EqualTextsCompareEqualWithoutTheWalk) {
    Variant a = C("the same text, 27 bytes ..."), b = C("the same text, 27 bytes ...");
    Variant shorter = C("the same text, 27 bytes ..");
    bool is_null = false;
    EXPECT_EQ(variant_cmp(&a, &b, &is_null, nullptr), 0);
    EXPECT_EQ(variant_cmp(&a, &shorter, &is_null, nullptr), 1);
    EXPECT_EQ(variant_cmp(&shorter, &a, &is_null, nullptr), -1);
    EXPECT_FALSE(is_null);
}

// A whole-text comparison (no stack) decided by the ASCII bytes, eight at a
// time or one by one, a prefix included, agrees with the collation; texts
// with other characters go on to it.
TEST(FastPaths, AsciiBytesOrderWholeTextsAsTheCollationDoes) {
    char const* const texts[] = {
        "", "a", "A", "ab", "abc", "k1", "k12", "k123", "k1234567", "k12345678", "k12345679",
        "k123456789", "abcdefgh", "abcdefgH", "abcdefghij", "abcdefghiJ", "caf\xC3\xA9",
        "cafe", "caf\xC3\xA9s", "abcdefg\xC3\xA9", "abcdefgz", " ", "a ", "\x7f",
    };
    auto sign = [](int r) { return (r > 0) - (r < 0); };
    bool is_null = false;
    for (char const* x : texts) {
        for (char const* y : texts) {
            Variant a = C(x), b = C(y);
            String const& s = a.string();
            String const& t = b.string();
            int expected = Collation::unicode_machine->compare(s.read(), s.end(), s.get_charset(),
                                                               t.read(), t.end(), t.get_charset());
            EXPECT_EQ(sign(variant_cmp(&a, &b, &is_null, nullptr)), sign(expected))
                << '"' << x << "\" vs \"" << y << '"';
        }
    }
}
