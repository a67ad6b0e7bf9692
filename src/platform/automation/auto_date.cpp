// Automation dates to and from calendar parts, through day numbers of the
// proleptic Gregorian calendar.
#include "platform/automation/auto_date.h"

#include <cmath>

namespace tarvokit::automation {

namespace {

// Days since 1970-01-01 of a civil date (the usual era arithmetic).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the counted year.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives -400 / 400 = -1, where plain division would
    // give 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Day of the year from 1 March. For 1 April the month term is (153 * 1 + 2) / 5 = 31, the
    // length of March.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int32_t* y, int32_t* m, int32_t* d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing, so the era's last day, 146096, gives (146096 - 100
    // + 4 - 1) / 365 = 399 and not 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int32_t>(yoe + era * 400 + (*m <= 2));
}

bool leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t days_in_month(int32_t y, int32_t m) {
    static int32_t const days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Comes to -25569, the epoch's distance from 1970-01-01.
int64_t const epoch = days_from_civil(1899, 12, 30);
constexpr double seconds_per_day = 86400.0;

}  // namespace

bool date_from_parts(CalendarParts const& p, double* out) {
    // The month has to pass before days_in_month uses it as an index.
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12) return false;
    if (p.day < 1 || p.day > days_in_month(p.year, p.month)) return false;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59)
        return false;
    double days = static_cast<double>(days_from_civil(p.year, p.month, p.day) - epoch);
    double fraction = (p.hour * 3600 + p.minute * 60 + p.second) / seconds_per_day;
    // Before the epoch the whole part counts back and the fraction forward.
    *out = days >= 0 ? days + fraction : days - fraction;
    return true;
}

bool date_to_parts(double value, CalendarParts* out) {
    if (!std::isfinite(value)) return false;
    double whole = std::trunc(value);
    // Truncating towards zero and dropping the sign makes the time count forward on both sides of
    // the epoch: -1.25 gives day -1 and 21600 seconds.
    int64_t seconds = std::llround(std::fabs(value - whole) * seconds_per_day);
    int64_t day = static_cast<int64_t>(whole);
    if (seconds >= 86400) {  // rounded up to the next midnight
        seconds -= 86400;
        ++day;
    }
    // Checked after the carry, so a time on the last day that rounds up to midnight is refused as
    // day 2958466.
    if (day < -657434 || day > 2958465) return false;  // 0100-01-01 .. 9999-12-31
    civil_from_days(day + epoch, &out->year, &out->month, &out->day);
    out->hour = static_cast<int32_t>(seconds / 3600);
    out->minute = static_cast<int32_t>(seconds / 60 % 60);
    out->second = static_cast<int32_t>(seconds % 60);
    return true;
}

}  // namespace tarvokit::automation
