// What value operations read from the running program: the SET values of
// the stack's current data session and the runtime's date formatters.
//
// The value layer only declares these; the virtual machine defines them
// (vm/stack_settings.cpp), since only the stack knows its current data
// session and its runtime. So nothing here reaches into the layers above.
#pragma once

#include <cstdint>

#include "values/date_format.h"

namespace tarvokit {

class VmStack;

// The SET values kept per data session (a data session is one of these).
struct SessionSettings {
    bool exact = false;             // SET EXACT
    char32_t point = U'.';          // SET POINT
    char point_bytes[8] = ".";      // the point as NUL-terminated UTF-8
    bool point_is_ascii = true;     // the point is one ASCII byte
    char32_t separator = U',';      // SET SEPARATOR
    int decimals = 2;               // SET DECIMALS
    DateTimeFormat date_format = DateFormatAmerican;  // SET DATE
    bool century = false;           // SET CENTURY
    char mark[8] = "/";             // SET MARK, NUL-terminated
    int hours = 12;                 // SET HOURS
    bool seconds = true;            // SET SECONDS
};

// The settings of the stack's current data session.
SessionSettings const& session_settings(VmStack const* stack);
// The runtime's cached formatters for the current session's date settings.
date_format_st session_date_format(VmStack* stack);
datetime_format_st session_datetime_format(VmStack* stack);

}  // namespace tarvokit
