// DataSession_Object: one data session, with the SET values that are kept
// per session (EXACT, POINT, SEPARATOR, DECIMALS and the date settings).
//
// The value layer reads these settings through the current session of the
// VmStack. Work areas, aliases and open tables join the session later.
#pragma once

#include <cstdint>

namespace tarvokit {

// SET DATE kinds, AMERICAN (0) to YMD (13); defined with the date formats.
enum DateTimeFormat : int32_t;

class DataSession_Object {
public:
    explicit DataSession_Object(int32_t id) noexcept;
    DataSession_Object(DataSession_Object const&) = delete;
    DataSession_Object& operator=(DataSession_Object const&) = delete;

    int32_t session_id;

    bool exact = false;             // SET EXACT
    char32_t point = U'.';          // SET POINT
    char point_bytes[8] = ".";      // the point as NUL-terminated UTF-8
    char32_t separator = U',';      // SET SEPARATOR
    int decimals = 2;               // SET DECIMALS
    DateTimeFormat date_format = static_cast<DateTimeFormat>(0);  // SET DATE AMERICAN
    bool century = false;           // SET CENTURY
    char mark[8] = "/";             // SET MARK, NUL-terminated
    int hours = 12;                 // SET HOURS
    bool seconds = true;            // SET SECONDS
};

}  // namespace tarvokit
