// Comparison of values by pair of operand types: number comparisons with
// tolerance or exactly, dates, objects, .NULL. and type mismatches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tarvokit/array.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "value_builders.h"
#include "tables/data_session.h"
#include "values/operators.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// "<", "=", ">", "null" or "error N".
std::string compare(Variant const& a, Variant const& b) {
    // A null comparison must leave r at 0. If the flag is set while r is nonzero, the text becomes
    // "null with a result", which matches no expected string and so fails the case. An error
    // number comes from the outcome wrapper instead of from either return.
    return outcome([&]() -> std::string {
        bool is_null = false;
        int r = variant_cmp(&a, &b, &is_null, nullptr);
        if (is_null) return r == 0 ? "null" : "null with a result";
        return r < 0 ? "<" : (r > 0 ? ">" : "=");
    });
}

constexpr int64_t max64 = INT64_MAX;
constexpr int64_t min64 = INT64_MIN;

}  // namespace

// Runs each pair in the order given, because several results depend on which operand is on the
// left. Many pairs therefore appear in both directions with their own expected signs. SCOPED_TRACE
// names the pair, so a failure in the loop can be traced to its row.
TEST(Compare, ByTypePair) {
    struct Case {
        Variant left, right;
        char const* expected;
    };
    // Y takes the scaled integer, four decimal places, so I(3) equals Y(30000) and is less than
    // Y(30001). For 922337203685478 the scaled product is 9223372036854780000, just above the
    // 64-bit maximum 9223372036854775807, so the integer must still come out greater. The pair
    // 0x100000000 and 0xFFFFFFFF differs in both 32-bit halves, with the low half pointing the
    // wrong way, so it catches a comparison that looks at the low half alone. NAN against 1.0
    // gives 0, read here as "=".
    std::vector<Case> cases = {
        {F(), F(), "="},
        {L(true), L(true), "="},
        {F(), L(true), "<"},
        {L(true), F(), ">"},
        {I(3), I(4), "<"},
        {I(max64), I(min64), ">"},
        {I(1), N(1.0000000000000002), "="},  // relative difference below 2^-51
        {I(1), N(1.000000000000001), "<"},
        {N(1.000000000000001), I(1), ">"},
        {N(1e-16), I(0), "="},                // absolute tolerance when the right is 0
        {I(0), N(1e-16), "<"},                // relative test when the left is 0
        {N(1e-15), N(0.0), ">"},
        {N(-1e-16), N(0.0), "="},
        {N(2.5, 1), N(2.5, 3), "="},
        {N(INFINITY), N(1e308), ">"},
        {N(-INFINITY), N(INFINITY), "<"},
        {N(NAN), N(1.0), "="},
        {I(3), Y(30000), "="},
        {I(3), Y(30001), "<"},
        {Y(30001), I(3), ">"},
        {I(922337203685478), Y(max64), ">"},  // the product passes 64 bits, compared exactly
        {I(-922337203685478), Y(min64), "<"},
        {Y(min64), I(-922337203685478), ">"},
        {N(1.5), Y(15000), "="},
        {Y(15000), N(1.5000000000000002), "="},
        {Y(15001), N(1.5), ">"},
        {Y(-1), Y(0), "<"},
        {Y(max64), Y(min64), ">"},
        {Y(0x100000000LL), Y(0xFFFFFFFFLL), ">"},
        {D(2451545), D(2451546), "<"},
        {D(0), D(1), "<"},
        {T(2451545, 5), T(2451545, 4), ">"},
        {T(2451545, 0), T(2451544, 86399999), ">"},
        {T(7, 7), T(7, 7), "="},
        // .NULL.
        {X(), X(), "null"},
        {I(1), X(), "null"},
        {X(), L(true), "null"},
        {F(), X(), "null"},
        {X(), C("a"), "null"},
        {D(1), X(), "null"},
        // Mismatches.
        {D(2451545), T(2451545, 0), "error 107"},
        {T(2451545, 0), D(2451545), "error 107"},
        {L(true), I(1), "error 107"},
        {I(1), F(), "error 107"},
        {I(1), C("1"), "error 107"},
        {C("1"), N(1.0), "error 107"},
        {D(1), I(1), "error 107"},
        {Y(1), D(1), "error 107"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(describe(c.left) + " vs " + describe(c.right));
        EXPECT_EQ(compare(c.left, c.right), c.expected);
    }
}

// The target holds 1, yet comparing the reference with I(1) is a type mismatch on either side. The
// order of checks shows against .NULL.: a .NULL. on the left answers before the right type is
// looked at, while a reference on the left is refused even when the right is .NULL.
TEST(Compare, ReferencesAreNotFollowed) {
    Variant target = I(1), reference;
    target.ref(nullptr, &reference, nullptr);
    EXPECT_EQ(compare(reference, X()), "error 107");
    EXPECT_EQ(compare(X(), reference), "null");
    EXPECT_EQ(compare(reference, I(1)), "error 107");
    EXPECT_EQ(compare(I(1), reference), "error 107");
}

TEST(Compare, ObjectsCompareByIdentity) {
    // The counts start at 1 for the test itself, so releasing the three variants never brings them
    // to zero. That matters because the object pointers are made-up addresses which must not be
    // dereferenced or destroyed; only their order is used, 0x1000 before 0x2000.
    object_ctl_st block{{1}, {1}, {false}, false};
    auto* first = reinterpret_cast<Object*>(0x1000);
    auto* second = reinterpret_cast<Object*>(0x2000);
    Variant a, b, c;
    a.set(object_ptr_st{&block, first});
    b.set(object_ptr_st{&block, first});
    c.set(object_ptr_st{&block, second});
    EXPECT_EQ(compare(a, b), "=");
    EXPECT_EQ(compare(a, c), "<");
    EXPECT_EQ(compare(c, a), ">");
    EXPECT_EQ(compare(a, X()), "null");
    EXPECT_EQ(compare(a, I(1)), "error 107");
    // Each set took a reference, so each variant gives one back. The handle count returning to its
    // starting 1 shows that the comparisons kept none.
    for (Variant* v : {&a, &b, &c}) v->release(nullptr);
    EXPECT_EQ(block.handles, 1);
}

// The function only ever raises the flag, so a caller has to set it to false before each call
// whose null state it wants to read. The ordering result is still computed normally: 1 against 2
// is negative although the flag was already true.
TEST(Compare, NullFlagIsNeverCleared) {
    bool is_null = true;
    Variant one = I(1), two = I(2);
    EXPECT_LT(variant_cmp(&one, &two, &is_null, nullptr), 0);
    EXPECT_TRUE(is_null);
}

TEST(Compare, ToleranceIsNotSymmetric) {
    // With 0 on the right the difference is held against an absolute limit: 2^-52 counts as equal,
    // 2^-50 does not. With 0 on the left the same 2^-52 is the whole of the larger operand, so no
    // relative tolerance can absorb it. Swapping operands can therefore change the answer, not
    // just its sign.
    double const tiny = std::ldexp(1.0, -52);
    EXPECT_EQ(cmp_double_with_tollerance(tiny, 0), 0);
    EXPECT_EQ(cmp_double_with_tollerance(0, tiny), -1);
    EXPECT_EQ(cmp_double_with_tollerance(std::ldexp(1.0, -50), 0), 1);
    EXPECT_EQ(cmp_double_with_tollerance(-std::ldexp(1.0, -50), 0), -1);
    // The exact comparisons scale the integer by 10000: -1 becomes -10000, equal to the first
    // amount, while -10001 is one unit below it.
    EXPECT_EQ(cmp_int_to_money_exact(-1, wide96_from_int32(-10000)), 0);
    EXPECT_EQ(cmp_money_to_int_exact(wide96_from_int32(-10001), -1), -1);
}

// Three rules are told apart by the last argument of variant_cmp. Without a stack the whole texts
// are compared. With a stack and exact off, a right operand that is a prefix of the left is equal,
// so "abc" equals "ab" but "ab" is less than "abc". With exact on, trailing spaces do not count,
// so "ab" equals "ab  ", but "abc" is greater than "ab".
TEST(Compare, StringsFollowSetExactOfTheSession) {
    VmStack stack(nullptr);
    auto with = [&](VmStack const* s, char const* a, char const* b) {
        Variant left = C(a), right = C(b);
        bool is_null = false;
        int r = variant_cmp(&left, &right, &is_null, s);
        return r < 0 ? "<" : (r > 0 ? ">" : "=");
    };
    ASSERT_FALSE(stack.data_session->exact);  // OFF by default
    EXPECT_STREQ(with(&stack, "abc", "ab"), "=");
    EXPECT_STREQ(with(&stack, "ab", "abc"), "<");
    EXPECT_STREQ(with(&stack, "ab", "ab  "), "<");
    EXPECT_STREQ(with(&stack, "B", "a"), "<");  // code point order, case-sensitive
    EXPECT_STREQ(with(nullptr, "abc", "ab"), ">");  // == compares exactly
    EXPECT_STREQ(with(nullptr, "ab", "abc"), "<");
    EXPECT_STREQ(with(nullptr, "ab", "ab"), "=");
    stack.data_session->exact = true;
    EXPECT_STREQ(with(&stack, "ab", "ab  "), "=");
    EXPECT_STREQ(with(&stack, "ab  ", "ab"), "=");
    EXPECT_STREQ(with(&stack, "abc", "ab"), ">");
}

// Unlike objects, arrays have no identity comparison: even v against itself is error 107. A .NULL.
// on either side is answered first, so the array on the left gives "null", where a reference on
// the left gives an error.
TEST(Compare, ArraysOnlyMeetNull) {
    Array a(2);
    Variant v;
    v.set_array(&a);
    a.release(nullptr);
    EXPECT_EQ(compare(v, v), "error 107");
    EXPECT_EQ(compare(v, X()), "null");
    EXPECT_EQ(compare(X(), v), "null");
    EXPECT_EQ(compare(v, I(1)), "error 107");
}

// Texts of different character sets compare as the collation compares
// them, under each rule: the bytes decide only where they are ASCII in sets
// that keep ASCII as it is, and every other pair takes the collation.
TEST(Compare, StringsOfDifferentSetsCompareAsTheCollation) {
    // The last texts hold characters that not every set can encode, and utf-16le and ibm-37 do not
    // store ASCII letters as their ASCII bytes, so both the byte comparison and the hand-over to
    // the collation get exercised.
    char const* const texts[] = {"", "ab", "abc", "abd", "ABC", "a b", "ab ", "é", "aé", "aéb", "ž", "€"};
    char const* const sets[] = {"utf-8", "windows-1252", "ascii", "utf-16le", "ibm-37"};
    VmStack stack(nullptr);
    Collation const* coll = Collation::unicode_machine;
    // Only the sign of a comparison result carries meaning, so magnitudes are reduced before the
    // two sides are matched.
    auto sign = [](int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); };
    int compared = 0;
    for (char const* x : texts)
        for (char const* y : texts)
            for (char const* xs : sets)
                for (char const* ys : sets) {
                    String a = String::fromBytes(x, Charset::utf8), b = String::fromBytes(y, Charset::utf8);
                    // A character the target set lacks is substituted here, before either side is
                    // computed. Both the operator and the collation then see the same converted
                    // bytes, so a substitution cannot by itself cause a difference.
                    a.convert(get_charset_by_name(xs), ConNone, CstranSubstitute);
                    b.convert(get_charset_by_name(ys), ConNone, CstranSubstitute);
                    Variant left, right;
                    left.set(a);
                    right.set(b);
                    auto ours = [&](VmStack const* s) {
                        bool is_null = false;
                        return sign(variant_cmp(&left, &right, &is_null, s));
                    };
                    std::string what = std::string(x) + " (" + xs + ") vs " + y + " (" + ys + ")";
                    char const* ae = a.end();
                    char const* be = b.end();
                    Charset const* ac = a.get_charset();
                    Charset const* bc = b.get_charset();
                    EXPECT_EQ(ours(nullptr), sign(coll->compare(a.read(), ae, ac, b.read(), be, bc))) << what;
                    // One session serves every iteration and keeps the setting left by the
                    // previous one, so exact has to be set before each comparison that passes the
                    // stack.
                    stack.data_session->exact = false;
                    EXPECT_EQ(ours(&stack), sign(coll->compare_exact_off(a.read(), ae, ac, b.read(), be, bc))) << what;
                    stack.data_session->exact = true;
                    EXPECT_EQ(ours(&stack), sign(coll->compare_exact_on(a.read(), ae, ac, b.read(), be, bc))) << what;
                    ++compared;
                }
    // Twelve texts and five sets on each side make 3600 comparisons. Adding a text or a set means
    // changing these factors too.
    EXPECT_EQ(compared, 12 * 12 * 5 * 5);
}
