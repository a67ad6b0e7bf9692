// The texts of DTOC and TTOC written from the calendar fields.
//
// For the SET DATE kinds whose text is only two-digit day and month, a two-
// or four-digit year, the mark and the time fields, the text is the one the
// runtime's ICU formatter of the same settings writes; building it here
// saves opening a calendar per call. LONG, SHORT and TAIWAN, years outside
// 1..9999 and marks that ICU would read as pattern letters are left to ICU.
#pragma once

#include <cstddef>

#include "tarvokit/value_types.h"
#include "values/date_format.h"

namespace tarvokit {

struct DateTextLayout {
    DateTimeFormat kind;
    bool century;
    char const* mark;
    int hours;                        // 12 (with AM/PM) or 24
    bool seconds;
    char const* date_time_separator;  // literal text
    char const* time_separator;       // literal text
};

// Write the text into out (NUL-terminated) and its length into *n; false
// when the layout or the date is not one written here (nothing written).
bool write_date_text(date_st date, DateTextLayout const& layout, char* out, size_t out_size,
                     size_t* n);
bool write_datetime_text(datetime_st value, DateTextLayout const& layout, char* out,
                         size_t out_size, size_t* n);

}  // namespace tarvokit
