// Day numbers of dates and datetimes.
//
// Dates are Julian Day Numbers of the proleptic Gregorian calendar
// (2000-01-01 is 2451545, 1970-01-01 is 2440588), so that date arithmetic and
// comparison are integer operations; day number 0 is the empty date. Every
// date built-in, date literal, table field and COM conversion goes through
// these conversions between calendar fields and day numbers.
#pragma once

#include <cstdint>

#include "tarvokit/error_numbers.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

inline constexpr int32_t milliseconds_per_day = 86'400'000;

// Calendar fields to a day number; returns 0 or error_invalid_date. Months
// 13 and 14 and days beyond a month's end run on into the following ones;
// 0/0/0 is the empty date.
int serial_julian_date(int year, unsigned month, unsigned day, date_st* out);

// The same, then the time of day. The day number is written even when the
// time is refused.
int serial_julian_date(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second, datetime_st* out);

// Calendar fields of a day number (0 gives 0/0/0); always returns 0.
int unserial_julian_date(date_st date, int* year, int* month, int* day);
int unserial_julian_date(datetime_st datetime, int* year, int* month, int* day, int* hour,
                         int* minute, int* second, int* millisecond);

}  // namespace tarvokit
