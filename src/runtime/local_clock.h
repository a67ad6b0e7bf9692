// The wall clock in local time, as the date and time built-ins read it:
// today's day number and the seconds since midnight.
#pragma once

#include <cstdint>

namespace tarvokit {

struct local_clock_st {
    int32_t julian_day;             // day number of today (1970-01-01 is 2440588)
    double seconds_since_midnight;  // with milliseconds
};

// Reads CLOCK_REALTIME once and takes it apart in the local time zone.
local_clock_st read_local_clock();

}  // namespace tarvokit
