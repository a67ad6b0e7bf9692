// The value operators the virtual machine applies in place on its slots:
// addition and subtraction (the left operand becomes the result) and the
// three-way comparison, with the number comparisons and the day-number
// helpers they are built from.
//
// The operators the interpreter calls per operation are inline: the common
// pairs of integers and numerics are done here without any call, and every
// other pair goes to the general functions, whose results and errors are
// the same.
#pragma once

#include <cstdint>

#include "tarvokit/value_types.h"
#include "tarvokit/variant.h"

namespace tarvokit {

class Variant;
class VmStack;

// left := left + right for every pair; .NULL. propagates; 107 on a type
// mismatch.
void variant_add_general(Variant* left, Variant const* right);
// <0, 0 or >0 for every pair; sets *is_null (never clears it) when .NULL.
// takes part.
int variant_cmp_general(Variant const* left, Variant const* right, bool* is_null,
                        VmStack const* stack);

// -1, 0 or 1: absolute tolerance 2^-51 around b = 0, else relative. Not
// symmetric: with b = 0 a tiny a is equal, with a = 0 the relative test
// decides. NaN fails every test and compares equal.
inline int cmp_double_with_tollerance(double a, double b) {
    constexpr double tolerance = 4.440892098500626e-16;  // 2^-51
    auto three_way = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (b == 0) return a < -tolerance ? -1 : (a > tolerance ? 1 : 0);
    if (__builtin_isinf(a) || __builtin_isinf(b)) return three_way(a, b);
    double r = 1 - a / b;
    if (r > tolerance || r < -tolerance) return three_way(a, b);
    return 0;
}

namespace fast {

constexpr int pair(int left, int right) { return left * 16 + right; }
constexpr int II = pair(type_integer, type_integer);
constexpr int IN = pair(type_integer, type_numeric);
constexpr int NI = pair(type_numeric, type_integer);
constexpr int NN = pair(type_numeric, type_numeric);

inline constexpr double powers_of_ten[20] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
};

// numeric_normalize for up to 19 decimals while the scaled value is an
// exact whole number of a double (the same steps, inline); false where the
// general rounding must decide.
inline bool normalize(numeric_type_st& n) {
    if (n.decimals == decimals_unspecified) return true;
    if (n.decimals > 19) return false;
    double scale = powers_of_ten[n.decimals];
    double s = __builtin_fabs(n.value) * scale;
    if (!(s <= 4503599627370495.0)) return false;  // 2^52 - 1
    auto e = static_cast<int64_t>(s + 0.5);
    n.value = static_cast<double>(n.value < 0 ? -e : e) / scale;
    return true;
}

// left := a +/- b of two numerics, as the general path forms it.
inline bool numeric_sum(Variant* left, double value, uint64_t a_decimals, uint64_t b_decimals) {
    numeric_type_st r{value, a_decimals > b_decimals ? a_decimals : b_decimals};
    if (!normalize(r)) return false;
    left->n = r;
    return true;
}

// The quotient of the general division: an integer when it is within
// tolerance of its value rounded half away from zero (and |q| < 2^52, where
// rounding is exact here), else a numeric with unspecified decimals.
inline bool quotient(Variant* left, double q) {
    if (!(__builtin_fabs(q) < 4503599627370496.0)) return false;
    auto t = static_cast<int64_t>(q);
    double fraction = q - static_cast<double>(t);
    if (fraction >= 0.5) ++t;
    else if (fraction <= -0.5) --t;
    if (cmp_double_with_tollerance(q, static_cast<double>(t)) == 0) {
        left->set(integer_type_st{t});
    } else {
        left->set(numeric_type_st{q, decimals_unspecified});
    }
    return true;
}

}  // namespace fast

// left := left + right; .NULL. propagates; 107 on a type mismatch.
inline void inline_variant_add(Variant* left, Variant const* right) {
    if (__builtin_expect(left->type == type_integer && right->type == type_integer, 1)) {
        int64_t r;
        if (!__builtin_add_overflow(left->i.value, right->i.value, &r)) {
            left->i.value = r;
            return;
        }
        return variant_add_general(left, right);
    }
    switch (fast::pair(left->type, right->type)) {
    case fast::II: {
        int64_t r;
        if (__builtin_add_overflow(left->i.value, right->i.value, &r)) break;
        left->i.value = r;
        return;
    }
    case fast::IN:
        return left->set(numeric_type_st{static_cast<double>(left->i.value) + right->n.value,
                                         right->n.decimals});
    case fast::NI:
        left->n.value += static_cast<double>(right->i.value);
        return;
    case fast::NN:
        if (fast::numeric_sum(left, left->n.value + right->n.value, left->n.decimals,
                              right->n.decimals))
            return;
        break;
    }
    variant_add_general(left, right);
}

// left := left - right (the interpreter has handled .NULL. already).
inline void inline_variant_sub(Variant* left, Variant const* right) {
    switch (fast::pair(left->type, right->type)) {
    case fast::II: {
        int64_t r;
        if (__builtin_sub_overflow(left->i.value, right->i.value, &r)) break;
        left->i.value = r;
        return;
    }
    case fast::IN:
        return left->set(numeric_type_st{static_cast<double>(left->i.value) - right->n.value,
                                         right->n.decimals});
    case fast::NI:
        left->n.value -= static_cast<double>(right->i.value);
        return;
    case fast::NN:
        if (fast::numeric_sum(left, left->n.value - right->n.value, left->n.decimals,
                              right->n.decimals))
            return;
        break;
    }
    left->sub(right);
}

// left := left * right (the interpreter has handled .NULL. already).
inline void inline_variant_mul(Variant* left, Variant const* right) {
    switch (fast::pair(left->type, right->type)) {
    case fast::II: {
        int64_t r;
        if (__builtin_mul_overflow(left->i.value, right->i.value, &r)) break;
        left->i.value = r;
        return;
    }
    case fast::IN:
        return left->set(numeric_type_st{static_cast<double>(left->i.value) * right->n.value,
                                         right->n.decimals});
    case fast::NI:
        left->n.value *= static_cast<double>(right->i.value);
        return;
    case fast::NN: {
        uint64_t a = left->n.decimals, b = right->n.decimals;
        left->n.decimals = (a < 16 && b < 16 && a + b < 16) ? a + b : decimals_unspecified;
        left->n.value *= right->n.value;
        return;
    }
    }
    left->mul(right);
}

// left := left / right (the interpreter has handled .NULL. already).
inline void inline_variant_div(Variant* left, Variant const* right) {
    switch (fast::pair(left->type, right->type)) {
    case fast::II: {
        int64_t a = left->i.value, b = right->i.value;
        if (b == 0 || b == -1) break;
        if (a % b == 0) {
            left->i.value = a / b;
        } else {
            left->set(numeric_type_st{static_cast<double>(a) / static_cast<double>(b),
                                      decimals_unspecified});
        }
        return;
    }
    case fast::IN:
        if (fast::quotient(left, static_cast<double>(left->i.value) / right->n.value)) return;
        break;
    case fast::NI:
        if (fast::quotient(left, left->n.value / static_cast<double>(right->i.value))) return;
        break;
    case fast::NN:
        if (fast::quotient(left, left->n.value / right->n.value)) return;
        break;
    }
    left->div(right);
}

// <0, 0 or >0; sets *is_null (never clears it) when .NULL. takes part.
inline int inline_variant_cmp(Variant const* left, Variant const* right, bool* is_null,
                              VmStack const* stack) {
    if (__builtin_expect(left->type == type_integer && right->type == type_integer, 1)) {
        int64_t a = left->i.value, b = right->i.value;
        return (a > b) - (a < b);
    }
    switch (fast::pair(left->type, right->type)) {
    case fast::II: {
        int64_t a = left->i.value, b = right->i.value;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case fast::IN:
        return cmp_double_with_tollerance(static_cast<double>(left->i.value), right->n.value);
    case fast::NI:
        return cmp_double_with_tollerance(left->n.value, static_cast<double>(right->i.value));
    case fast::NN:
        return cmp_double_with_tollerance(left->n.value, right->n.value);
    }
    return variant_cmp_general(left, right, is_null, stack);
}
// i x 10,000 against the currency count, exactly.
int cmp_int_to_money_exact(int64_t i, money_type_st const& m);
int cmp_money_to_int_exact(money_type_st const& m, int64_t i);

// Day numbers stay within 0 .. 2^31 - 1 (a negative int32 day would be
// stored otherwise); beyond, std::overflow_error "positive overflow" or
// "negative overflow".
inline constexpr int64_t max_day_number = 2147483647;
int32_t date_add_days(int32_t day, int64_t n);
int32_t date_sub_days(int32_t day, int64_t n);
// Brings the milliseconds into 0 .. 86,399,999, moving whole days.
void datetime_normalize(datetime_st* datetime);

// Character operands of + and -: right appended to left (after the left's
// trailing blanks are removed, for -). 9011 when no character set can
// hold both.
void add_strings(Variant* left, Variant const* right);
// add_strings where `holder`, the variable the left text was read from,
// may still share it: the left text grows past the holder's end in place
// (String::add_past), the holder keeping its text.
void add_strings_past(Variant* left, Variant const* right, String const& holder);
void subtract_strings(Variant* left, Variant const* right);
// Character values under the Unicode machine collation: SET EXACT of the
// stack's current data session decides, or exact comparison without one.
int compare_strings(Variant const* left, Variant const* right, VmStack const* stack);

}  // namespace tarvokit
