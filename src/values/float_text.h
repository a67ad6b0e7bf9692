// Decimal text of doubles for the language's number formatting.
//
// format_double_exponent writes the scientific form STR() falls back to when
// a number does not fit its field: exact digits, at most 15 of them
// significant, a capital "E". cvt_digits is the engine's own _ecvt/_fcvt: a
// bare digit string, the position of the decimal point and the sign, with at
// most 16 significant digits generated from the scaled value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tarvokit {

// Bytes format_double_exponent may write for a precision: sign, the digits,
// point, "E", exponent sign and three exponent digits, and never less than
// the longest special text ("-nan(snan)").
constexpr size_t format_double_exponent_room(unsigned precision) {
    size_t number = size_t{precision} + 8;
    return number > 10 ? number : 10;
}

// Writes x with `precision` digits after the point ("1.500E+00"); returns the
// length. No NUL is written; out must hold format_double_exponent_room().
int format_double_exponent(double x, unsigned precision, char* out);

// _ecvt (fixed false: count significant digits) or _fcvt (fixed true: count
// digits after the point). Returns a pointer into buffer to the NUL-ended
// digits; throws std::length_error when buffer_size is below digits + 2.
char const* cvt_digits(char* buffer, size_t buffer_size, double x, int count,
                       int* decimal_point, int* negative, bool fixed, size_t* length);

char const* fcvt_digits(char* buffer, size_t buffer_size, double x, int decimals,
                        int* decimal_point, int* negative, size_t* length);

// The C runtime's _ecvt and _fcvt: digits from the exact decimal expansion,
// correctly rounded, laid out as cvt_digits lays them out (NaN and infinity
// as "1#QNAN", "1#SNAN", "1#QINF" padded with "0"; a value that rounds to no
// digit gives an empty text and its true decimal-point position). Writes a
// NUL-terminated text into out and returns its length; throws
// std::length_error when out cannot hold it.
size_t exact_ecvt(double x, int count, char* out, size_t out_size, int* decimal_point,
                  int* negative);
size_t exact_fcvt(double x, int decimals, char* out, size_t out_size, int* decimal_point,
                  int* negative);

// The randomized comparison of cvt_digits with exact_ecvt and exact_fcvt.
// Returns 0 when every iteration agrees, 1 after reporting the first
// disagreement.
int fcvt_self_test();

// The same with its inputs chosen by the caller: the converter under test,
// where the progress and the report go, the seed and the iteration count.
using cvt_function = char const* (*)(char* buffer, size_t buffer_size, double x, int count,
                                     int* decimal_point, int* negative, bool fixed,
                                     size_t* length);
int fcvt_self_test_run(cvt_function convert, std::FILE* out, uint32_t seed, int iterations);

}  // namespace tarvokit
