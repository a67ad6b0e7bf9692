// Text of numbers: numerics with at most 16 significant digits, exact
// currency, and the fixed-width text of numeric table fields.
//
// These stand behind Variant::to_string (the fixed, locale-independent text)
// and Variant::to_string_regional (the text that follows SET POINT,
// DECIMALS and the date settings of the current data session).
#pragma once

#include <cstddef>

#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

class Variant;
class VmStack;

// A numeric as text: "inf", "NaN", the exponent form ("1.000000E+20") when
// the decimal exponent is beyond +-15, otherwise its digits at the value's
// own decimals (default_decimals when unspecified), `point` between integer
// and fraction. With `trim` an all-zero fraction is dropped. At most 16
// significant digits are shown, later digits as "0". Writes at most
// out_size - 1 bytes of UTF-8 and a NUL; returns the length. `separator` is
// not used.
size_t numeric_to_text(numeric_type_st value, char* out, size_t out_size, char32_t point,
                       int separator, int default_decimals, bool trim);

// The text that output shows (?, ??, text merge): numeric_to_text without
// trim, except that a number with no fraction digits ends without the point
// ("2" where numeric_to_text writes "2."). Same arguments and result.
size_t numeric_to_display_text(numeric_type_st value, char* out, size_t out_size, char32_t point,
                               int default_decimals);

// The texts that output shows: ? and ?? show the regional text of a value
// (Variant::to_string_regional), text merge its fixed text
// (Variant::to_string), both without trim and with numerics written by
// numeric_to_display_text ("2", where TRANSFORM() and STR() give "2.").
String display_text(Variant const& value, VmStack* stack);
String merge_text(Variant const& value);

// A currency value with exactly four decimals ("1.5000", "-0.0001"), the
// separator byte (when not 0) between groups of three integer digits.
// Writes UTF-8 and a NUL; returns the length. Throws std::length_error when
// out cannot hold the text.
size_t money_to_text(money_type_st value, char* out, size_t out_size, char32_t point,
                     char separator);

// Exactly `width` bytes for a numeric table field ("%W.Df"): a leading "0"
// goes first and then up to decimals + 1 characters of the fraction when the
// number is too wide; RuntimeError 39 when integer digits would be lost.
// With round_whole, a number whose kept text shows no fraction digit is
// rounded half away from zero to a whole number first.
void format_fixed_numeric(double x, bool round_whole, char* out, size_t width, size_t decimals);

}  // namespace tarvokit
