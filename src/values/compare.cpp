// Three-way comparison of values, and the number comparisons it uses.
//
// Integers and currency compare exactly (currency through 96-bit counts);
// any comparison that involves a double allows a tolerance of 2^-51.
// .NULL. is reported through the is_null flag instead of a result.
#include <cmath>

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/operators.h"
#include "values/wide_native.h"

namespace tarvokit {

namespace {

// Folds two tags into one switch label. The left tag takes the high four bits, so labels stay
// distinct only while the right tag is below 16: pair(1, 0) is 16, and so would pair(0, 16) be.
constexpr int pair(int left, int right) { return left * 16 + right; }

// Compares instead of subtracting, so operands far apart cannot overflow into the wrong sign.
template <typename T>
int three_way(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Currency is held as a count of ten-thousandths: 125000 gives 12.5.
double money_as_double(money_type_st const& m) { return wide96_to_double(m) / 10000.0; }

bool is_value_tag(uint8_t t) { return t <= type_datetime || (t >= type_string && t <= type_pointer); }

}  // namespace

// Scales the integer up instead of dividing the currency down, so no fraction is lost: 3 against
// 2.5 compares 30000 with 25000 and gives 1. The product needs the 128 bits, since a large int64_t
// times 10000 overflows 64.
int cmp_int_to_money_exact(int64_t i, money_type_st const& m) {
    return three_way(static_cast<wide::i128>(i) * 10000, wide::from96(m));
}

int cmp_money_to_int_exact(money_type_st const& m, int64_t i) {
    return three_way(wide::from96(m), static_cast<wide::i128>(i) * 10000);
}

// Sets is_null only to true and never clears it, so the caller must pass it in as false.
int variant_cmp_general(Variant const* left, Variant const* right, bool* is_null,
                        VmStack const* stack) {
    uint8_t lt = left->type, rt = right->type;
    // .NULL. on the left takes every value, a reference too; .NULL. on the
    // right takes every value but a reference.
    if (lt == type_null || rt == type_null) {
        uint8_t other = lt == type_null ? rt : lt;
        if (!is_value_tag(other) || (rt == type_null && lt == type_pointer))
            throw RuntimeError(error_operand_type_mismatch);
        *is_null = true;
        // This 0 does not mean equal; the flag must be looked at first.
        return 0;
    }
    switch (pair(lt, rt)) {
    case pair(type_false, type_false):
    case pair(type_true, type_true):
        return 0;
    case pair(type_false, type_true):
        return -1;
    case pair(type_true, type_false):
        return 1;
    case pair(type_integer, type_integer):
        return three_way(left->i.value, right->i.value);
    case pair(type_integer, type_numeric):
        // The conversion to double rounds integers beyond 2^53, so large neighbours can compare
        // equal here though the integer pair above tells them apart.
        return cmp_double_with_tollerance(static_cast<double>(left->i.value), right->n.value);
    case pair(type_numeric, type_integer):
        return cmp_double_with_tollerance(left->n.value, static_cast<double>(right->i.value));
    case pair(type_numeric, type_numeric):
        return cmp_double_with_tollerance(left->n.value, right->n.value);
    case pair(type_integer, type_money):
        return cmp_int_to_money_exact(left->i.value, right->y);
    case pair(type_money, type_integer):
        return cmp_money_to_int_exact(left->y, right->i.value);
    case pair(type_numeric, type_money):
        return cmp_double_with_tollerance(left->n.value, money_as_double(right->y));
    case pair(type_money, type_numeric):
        return cmp_double_with_tollerance(money_as_double(left->y), right->n.value);
    case pair(type_money, type_money):
        return wide96_compare(left->y, right->y);
    case pair(type_date, type_date):
        // Days are ordered as unsigned numbers: day 0, the empty date, comes first, and a negative
        // day would come after the positive ones.
        return three_way(static_cast<uint32_t>(left->d.day), static_cast<uint32_t>(right->d.day));
    case pair(type_datetime, type_datetime):
        // The time of day decides only when both days are equal.
        if (int c = three_way(static_cast<uint32_t>(left->t.day), static_cast<uint32_t>(right->t.day)))
            return c;
        return three_way(left->t.milliseconds, right->t.milliseconds);
    case pair(type_string, type_string):
        return compare_strings(left, right, stack);
    case pair(type_object, type_object):
        // Objects compare by address: 0 means the same object, and the sign says nothing about
        // their contents.
        return three_way(reinterpret_cast<uintptr_t>(left->o.object),
                         reinterpret_cast<uintptr_t>(right->o.object));
    // Mixed pairs without a case end here, a date against a datetime among them.
    default:
        throw RuntimeError(error_operand_type_mismatch);
    }
}

// The common number pairs and texts are compared before any trace frame is
// made.
int variant_cmp(Variant const* left, Variant const* right, bool* is_null, VmStack const* stack) {
    // Must come before the tags are read through these pointers.
    if (left == nullptr || right == nullptr || is_null == nullptr)
        throw RuntimeError(error_invalid_argument);
    uint8_t lt = left->type, rt = right->type;
    if ((lt == type_integer || lt == type_numeric) && (rt == type_integer || rt == type_numeric))
        return inline_variant_cmp(left, right, is_null, stack);
    if (lt == type_string && rt == type_string) return compare_strings(left, right, stack);
    TARVOKIT_TRACE();
    return variant_cmp_general(left, right, is_null, stack);
}

}  // namespace tarvokit
