// The wall clock in local time (see local_clock.h).
#include "runtime/local_clock.h"

#include <time.h>

#include "values/date.h"

namespace tarvokit {

// Derives the day number and the seconds from a single clock reading, so the two cannot fall on
// different sides of midnight.
local_clock_st read_local_clock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    date_st day{};
    serial_julian_date(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                       static_cast<unsigned>(parts.tm_mday), &day);
    // Integer division cuts off the rest: 1,999,999 ns count as 1 ms.
    long milliseconds = now.tv_nsec / 1'000'000;
    double seconds = parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec +
                     static_cast<double>(milliseconds) / 1000.0;
    return {day.day, seconds};
}

}  // namespace tarvokit
