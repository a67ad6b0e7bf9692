// Regional text of dates and datetimes through ICU date formatters.
//
// The runtime builds one formatter per combination of the date settings
// (SET DATE, CENTURY, MARK, HOURS, SECONDS and the separators) and caches it
// (ServiceState::dateFormat). A formatter is shared by every thread that
// runs language code, and ICU formatters are not safe for concurrent use, so
// each comes with the lock that serialises its use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

typedef void* UDateFormat;  // as ICU declares it (unicode/udat.h)

namespace tarvokit {

// SET DATE kinds, in the order of the command's keywords.
enum DateTimeFormat : int32_t {
    DateFormatAmerican = 0,  // month, day, year
    DateFormatAnsi = 1,      // year, month, day
    DateFormatBritish = 2,   // day, month, year
    DateFormatDmy = 3,
    DateFormatFrench = 4,
    DateFormatGerman = 5,
    DateFormatItalian = 6,
    DateFormatJapan = 7,     // year, month, day
    DateFormatLong = 8,      // ICU full date style
    DateFormatMdy = 9,
    DateFormatShort = 10,    // ICU medium date style
    DateFormatTaiwan = 11,   // year, month, day, Republic of China era
    DateFormatUsa = 12,
    DateFormatYmd = 13,
};
inline constexpr int32_t date_format_kinds = 14;

class FormatterLock;  // values/formatter_lock.h

// A cached formatter, the blank template printed for the empty value (the
// pattern with its field letters turned into underscores, UTF-16LE), and the
// lock to hold while the formatter is used. The formatter and the lock
// belong to the runtime's cache; the template is the caller's copy.
struct date_format_st {
    UDateFormat* formatter;
    String blank;
    FormatterLock* lock;
};

struct datetime_format_st {
    UDateFormat* formatter;
    String blank;
    FormatterLock* lock;
};

// Regional text of a date (day number 0: the blank template), as UTF-8 in
// out: at most out_size - 1 bytes of whole characters and a NUL. Returns the
// bytes written without the NUL. RuntimeError 1001 when no ICU calendar can
// be opened, 11 when formatting fails.
size_t format_date(int day_number, char* out, size_t out_size, date_format_st* format);

// The same for a datetime; the text never holds U+202F (replaced by a space).
size_t format_datetime(datetime_st value, char* out, size_t out_size, datetime_format_st* format);

}  // namespace tarvokit
