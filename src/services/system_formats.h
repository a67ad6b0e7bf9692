// SystemFormats: the regional formats of the system, which SET SYSFORMATS
// ON copies into the data session as one block.
//
// The locale's decimal point, thousands separator and first weekday are read
// into them when SET SYSFORMATS or SET("SYSFORMATS") first needs them
// (read_system_formats); until then they hold these defaults.
#pragma once

#include <cstdint>

namespace tarvokit {

struct SystemFormats {
    char point_bytes[5] = ".";    // decimal point as bytes, NUL-terminated
    int32_t point_char = U'.';    // decimal point as a code point
    bool point_is_ascii = true;   // the point is one ASCII byte
    int32_t separator_char = U',';  // thousands separator
    int32_t decimals = 2;         // SET DECIMALS
    int32_t date_format = 0;      // SET DATE kind (DateTimeFormat)
    char mark[5] = "/";           // SET MARK
    bool century = false;         // SET CENTURY
    int32_t hours = 12;           // SET HOURS
    bool seconds = true;          // SET SECONDS
};

}  // namespace tarvokit
