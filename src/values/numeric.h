// Numbers of the language: powers of ten, conversions between currency and
// the other kinds, currency text, exact decimals, and the currency range.
//
// The rounding members of numeric_type_st and money_type_st are declared in
// tarvokit/value_types.h and defined in numeric.cpp with these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/value_types.h"

namespace tarvokit {

class Charset;

// 10^n: exact table entries for 0 <= n <= 19, pow() beyond.
double power_of_ten(int n);

// The currency range: counts from -2^63 to 2^63 - 1 ten-thousandths.
bool money_in_range(money_type_st const& m);

// The rounding conversion used by arithmetic: the numeric rounded to at most
// four decimals (half away from zero). std::overflow_error beyond 96 bits;
// the currency range test is the caller's.
void numeric_to_money(numeric_type_st const& v, money_type_st* out);
// count / 10,000 truncated; std::overflow_error beyond int64.
int64_t money_to_int64(money_type_st const& m);
// Parses currency text (blanks, an optional "-", digits, `point` and at most
// five fraction digits, the fifth rounding); returns 0 or 1988.
int string_to_money(char const* text, size_t size, Charset const* cs, money_type_st* out,
                    char32_t point);

// An exact decimal read by the VAL() family.
struct Decimal {
    int64_t integral;  // the digits before the point
    int64_t fraction;  // the digits after the point, as an integer
    int32_t count;     // how many fraction digits were read
    bool negative;

    void to_numeric(numeric_type_st* out) const;
};

}  // namespace tarvokit
