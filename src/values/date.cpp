// Conversions between calendar fields and Julian day numbers.
//
// The formulas are the classic integer ones for the proleptic Gregorian
// calendar, with divisions truncating toward zero. They are evaluated in
// 64 bits so that absurd fields cannot overflow; a result beyond the 32-bit
// day number, or one in year 0 (which reads back as the empty date's year),
// is refused like any other invalid date.
#include "values/date.h"

#include <limits>

#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// Day 0 is -4713-11-24; dates on or before it are not representable.
bool on_or_before_day_zero(int year, unsigned month, unsigned day) {
    if (year != -4713) return year < -4713;
    if (month != 11) return month < 11;
    return day <= 24;
}

// The day numbers of year 0 (a leap year of the proleptic calendar): no
// date has them, so that every day number made here converts back to the
// fields that make it.
constexpr int64_t first_day_of_year_zero = 1721060;  // 0-01-01
constexpr int64_t first_day_of_year_one = 1721426;   // 1-01-01

}  // namespace

int serial_julian_date(int year, unsigned month, unsigned day, date_st* out) {
    TARVOKIT_TRACE();
    if (year == 0) {
        if (month != 0 || day != 0) return error_invalid_date;
        out->day = 0;
        return 0;
    }
    if (month == 0 || day == 0) return error_invalid_date;
    if (on_or_before_day_zero(year, month, day)) return error_invalid_date;

    int64_t a = (14 - int64_t{month}) / 12;
    int64_t y = int64_t{year} + 4800 - a;
    int64_t m = int64_t{month} + 12 * a - 3;
    int64_t number = int64_t{day} + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    if (number <= 0 || number > std::numeric_limits<int32_t>::max()) return error_invalid_date;
    // Fields that run on into year 0 (-1-12-32, -1-13-1) name a day whose
    // own fields cannot be written back: year 0 is the empty date.
    if (number >= first_day_of_year_zero && number < first_day_of_year_one)
        return error_invalid_date;
    out->day = static_cast<int32_t>(number);
    return 0;
}

int serial_julian_date(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second, datetime_st* out) {
    TARVOKIT_TRACE();
    date_st date{0};
    int rc = serial_julian_date(year, month, day, &date);
    if (rc != 0) return rc;
    out->day = date.day;
    if (hour > 23 || minute >= 60 || second >= 60) return error_invalid_date;
    out->milliseconds = static_cast<int32_t>(hour * 3'600'000 + minute * 60'000 + second * 1'000);
    return 0;
}

int unserial_julian_date(date_st date, int* year, int* month, int* day) {
    TARVOKIT_TRACE();
    if (date.day == 0) {
        *year = *month = *day = 0;
        return 0;
    }
    int64_t j = date.day;
    int64_t b = (4 * j + 128179) / 146097;
    int64_t c = j + 32044 - (146097 * b) / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - (1461 * d) / 4;
    int64_t m = (5 * e + 2) / 153;
    *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    *month = static_cast<int>(m + 3 - 12 * (m / 10));
    *year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return 0;
}

int unserial_julian_date(datetime_st datetime, int* year, int* month, int* day, int* hour,
                         int* minute, int* second, int* millisecond) {
    TARVOKIT_TRACE();
    unserial_julian_date(date_st{datetime.day}, year, month, day);
    int32_t seconds = datetime.milliseconds / 1000;
    *millisecond = datetime.milliseconds % 1000;
    *hour = seconds / 3600;
    *minute = (seconds % 3600) / 60;
    *second = seconds % 60;
    return 0;
}

}  // namespace tarvokit
