// The value operators the virtual machine applies in place on its slots:
// addition and subtraction (the left operand becomes the result) and the
// three-way comparison, with the number comparisons and the day-number
// helpers they are built from.
#pragma once

#include <cstdint>

#include "tarvokit/value_types.h"

namespace tarvokit {

class Variant;
class VmStack;

// left := left + right; .NULL. propagates; 107 on a type mismatch.
void inline_variant_add(Variant* left, Variant const* right);

// <0, 0 or >0; sets *is_null (never clears it) when .NULL. takes part.
int inline_variant_cmp(Variant const* left, Variant const* right, bool* is_null,
                       VmStack const* stack);

// -1, 0 or 1: absolute tolerance 2^-51 around b = 0, else relative.
int cmp_double_with_tollerance(double a, double b);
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
void subtract_strings(Variant* left, Variant const* right);
// Character values under the Unicode machine collation: SET EXACT of the
// stack's current data session decides, or exact comparison without one.
int compare_strings(Variant const* left, Variant const* right, VmStack const* stack);

}  // namespace tarvokit
