// Automation dates: days since 1899-12-30 as a double, the time of day as
// the fraction (for days before the epoch the fraction still counts
// forward from midnight: -1.25 is 1899-12-29 06:00). Years 100 to 9999.
#pragma once

#include <cstdint>

namespace tarvokit::automation {

struct CalendarParts {
    int32_t year, month, day;
    int32_t hour, minute, second;
};

// False for parts outside years 100-9999 or not a valid date and time.
bool date_from_parts(CalendarParts const& parts, double* out);
// Whole seconds (rounded); false for a value outside years 100-9999 or not
// a number.
bool date_to_parts(double value, CalendarParts* out);

}  // namespace tarvokit::automation
