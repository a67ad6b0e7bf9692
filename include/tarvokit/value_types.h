// Payloads of the number, date and datetime values.
//
// These plain records are the inline payloads of Variant and the values of
// the front end's constant nodes; their layouts cross the library boundary.
#pragma once

#include <cstdint>

namespace tarvokit {

struct integer_type_st {
    int64_t value;
};

// A double with the count of decimals it carries for display and rounding;
// all ones means unspecified.
struct numeric_type_st {
    double value;
    uint64_t decimals;

    // value := round(value x 10^n) as a whole number, rounding first to the
    // stored decimals and only then to n (two-step rounding).
    void numeric_round_scaled(int32_t n);
    // Rounds the value to its own decimals (when they are specified).
    void numeric_normalize();
    // Rounds to n decimals, which the value then carries; returns the value.
    double numeric_round(int32_t n);
};
inline constexpr uint64_t decimals_unspecified = ~uint64_t{0};

// Currency: a signed 96-bit count of ten-thousandths, three 32-bit words,
// most significant first. Valid only within the signed 64-bit range.
struct money_type_st {
    int32_t hi;
    uint32_t mid;
    uint32_t lo;

    // Rounds the count half away from zero to n decimals (n <= 3; negative
    // n rounds to tens, hundreds, ...); n of 4 or more changes nothing.
    void money_round(int32_t n);
};

// Julian day number; 0 is the empty date.
struct date_st {
    int32_t day;
};

struct datetime_st {
    int32_t day;
    int32_t milliseconds;  // since midnight
};

}  // namespace tarvokit
