// The entry points of ICU's i18n library (calendars, date and number
// formats, charset detection, regular expressions) that the engine calls,
// defined here and forwarded to libicui18n, which is opened the first time
// one of them is called.
//
// The engine links ICU's common library only. Loading libicui18n and binding
// its symbols (several hundred against the common library) would cost every
// program at start-up nearly as much as the rest of it, though a small
// program never formats a date or matches a pattern. The engine calls the C
// API alone, so that every entry is a plain function with ICU's versioned
// name (ucal_open_72, ...): defining them here, hidden like all of the
// engine's definitions (U_EXPORT is emptied for this file), serves the
// engine's own calls and never stands in for the real ones for anyone else
// in the process.
//
// When the library cannot be loaded, each entry with a status argument sets
// U_MISSING_RESOURCE_ERROR and returns nothing (null, 0, false), as ICU does
// for missing data; the others do nothing. The entries are weak: a program
// linking the static engine and libicui18n itself keeps the real ones.
#define U_EXPORT
#include <unicode/ucal.h>
#include <unicode/ucsdet.h>
#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/uregex.h>
#include <unicode/uvernum.h>

#include "platform/shared_object.h"

namespace tarvokit {
namespace {

void* i18n_library() {
    static void* const handle = shared_object_open("libicui18n.so." U_ICU_VERSION_SHORT);
    return handle;
}

// The library's definition of `name` (ICU's versioned name), or null.
void* i18n_symbol(char const* name) {
    void* handle = i18n_library();
    return handle ? shared_object_symbol(handle, name) : nullptr;
}

template <typename R>
R missing(UErrorCode* status) {
    if (status && U_SUCCESS(*status))
        *status = U_MISSING_RESOURCE_ERROR;
    return R();
}

}  // namespace
}  // namespace tarvokit

// The versioned name of an ICU entry as a string: "ucal_open" -> "ucal_open_72".
#define TARVOKIT_ICU_QUOTE(name) #name
#define TARVOKIT_ICU_NAME(name) TARVOKIT_ICU_QUOTE(name)

// Each entry looks its target up once; `params` is the parameter list as
// ICU's headers declare it, `args` the names passed on, `status` the status
// argument (or nullptr when there is none).
#define TARVOKIT_ICU_FORWARD(result, name, params, args, status)                        \
    extern "C" __attribute__((weak)) result name params {                               \
        static auto const target =                                                      \
            reinterpret_cast<decltype(&::name)>(tarvokit::i18n_symbol(TARVOKIT_ICU_NAME(name))); \
        if (target) return target args;                                                 \
        return tarvokit::missing<result>(status);                                       \
    }

// Calendars.
TARVOKIT_ICU_FORWARD(UCalendar*, ucal_open,
                     (UChar const* zone, int32_t zone_length, char const* locale,
                      UCalendarType type, UErrorCode* status),
                     (zone, zone_length, locale, type, status), status)
TARVOKIT_ICU_FORWARD(void, ucal_close, (UCalendar * calendar), (calendar), nullptr)
TARVOKIT_ICU_FORWARD(int32_t, ucal_getAttribute,
                     (UCalendar const* calendar, UCalendarAttribute attribute),
                     (calendar, attribute), nullptr)
TARVOKIT_ICU_FORWARD(UDate, ucal_getMillis, (UCalendar const* calendar, UErrorCode* status),
                     (calendar, status), status)
TARVOKIT_ICU_FORWARD(void, ucal_set,
                     (UCalendar * calendar, UCalendarDateFields field, int32_t value),
                     (calendar, field, value), nullptr)
TARVOKIT_ICU_FORWARD(void, ucal_setDate,
                     (UCalendar * calendar, int32_t year, int32_t month, int32_t date,
                      UErrorCode* status),
                     (calendar, year, month, date, status), status)
TARVOKIT_ICU_FORWARD(void, ucal_setDateTime,
                     (UCalendar * calendar, int32_t year, int32_t month, int32_t date,
                      int32_t hour, int32_t minute, int32_t second, UErrorCode* status),
                     (calendar, year, month, date, hour, minute, second, status), status)
TARVOKIT_ICU_FORWARD(void, ucal_setGregorianChange,
                     (UCalendar * calendar, UDate date, UErrorCode* status),
                     (calendar, date, status), status)

// Date formats.
TARVOKIT_ICU_FORWARD(UDateFormat*, udat_open,
                     (UDateFormatStyle time_style, UDateFormatStyle date_style,
                      char const* locale, UChar const* zone, int32_t zone_length,
                      UChar const* pattern, int32_t pattern_length, UErrorCode* status),
                     (time_style, date_style, locale, zone, zone_length, pattern, pattern_length,
                      status),
                     status)
TARVOKIT_ICU_FORWARD(void, udat_close, (UDateFormat * format), (format), nullptr)
TARVOKIT_ICU_FORWARD(void, udat_applyPattern,
                     (UDateFormat * format, UBool localized, UChar const* pattern,
                      int32_t pattern_length),
                     (format, localized, pattern, pattern_length), nullptr)
TARVOKIT_ICU_FORWARD(int32_t, udat_format,
                     (UDateFormat const* format, UDate date, UChar* result, int32_t capacity,
                      UFieldPosition* position, UErrorCode* status),
                     (format, date, result, capacity, position, status), status)
TARVOKIT_ICU_FORWARD(int32_t, udat_formatCalendar,
                     (UDateFormat const* format, UCalendar* calendar, UChar* result,
                      int32_t capacity, UFieldPosition* position, UErrorCode* status),
                     (format, calendar, result, capacity, position, status), status)
TARVOKIT_ICU_FORWARD(int32_t, udat_getSymbols,
                     (UDateFormat const* format, UDateFormatSymbolType type, int32_t index,
                      UChar* result, int32_t capacity, UErrorCode* status),
                     (format, type, index, result, capacity, status), status)
TARVOKIT_ICU_FORWARD(int32_t, udat_toPattern,
                     (UDateFormat const* format, UBool localized, UChar* result,
                      int32_t capacity, UErrorCode* status),
                     (format, localized, result, capacity, status), status)

// Number symbols.
TARVOKIT_ICU_FORWARD(UNumberFormat*, unum_open,
                     (UNumberFormatStyle style, UChar const* pattern, int32_t pattern_length,
                      char const* locale, UParseError* where, UErrorCode* status),
                     (style, pattern, pattern_length, locale, where, status), status)
TARVOKIT_ICU_FORWARD(void, unum_close, (UNumberFormat * format), (format), nullptr)
TARVOKIT_ICU_FORWARD(int32_t, unum_getSymbol,
                     (UNumberFormat const* format, UNumberFormatSymbol symbol, UChar* buffer,
                      int32_t capacity, UErrorCode* status),
                     (format, symbol, buffer, capacity, status), status)

// Charset detection.
TARVOKIT_ICU_FORWARD(UCharsetDetector*, ucsdet_open, (UErrorCode * status), (status), status)
TARVOKIT_ICU_FORWARD(void, ucsdet_close, (UCharsetDetector * detector), (detector), nullptr)
TARVOKIT_ICU_FORWARD(void, ucsdet_setText,
                     (UCharsetDetector * detector, char const* text, int32_t length,
                      UErrorCode* status),
                     (detector, text, length, status), status)
TARVOKIT_ICU_FORWARD(UCharsetMatch const*, ucsdet_detect,
                     (UCharsetDetector * detector, UErrorCode* status), (detector, status),
                     status)
TARVOKIT_ICU_FORWARD(int32_t, ucsdet_getConfidence,
                     (UCharsetMatch const* match, UErrorCode* status), (match, status), status)
TARVOKIT_ICU_FORWARD(char const*, ucsdet_getName, (UCharsetMatch const* match, UErrorCode* status),
                     (match, status), status)

// Regular expressions.
TARVOKIT_ICU_FORWARD(URegularExpression*, uregex_open,
                     (UChar const* pattern, int32_t pattern_length, uint32_t flags,
                      UParseError* where, UErrorCode* status),
                     (pattern, pattern_length, flags, where, status), status)
TARVOKIT_ICU_FORWARD(void, uregex_close, (URegularExpression * regex), (regex), nullptr)
TARVOKIT_ICU_FORWARD(void, uregex_setText,
                     (URegularExpression * regex, UChar const* text, int32_t length,
                      UErrorCode* status),
                     (regex, text, length, status), status)
TARVOKIT_ICU_FORWARD(void, uregex_setTimeLimit,
                     (URegularExpression * regex, int32_t limit, UErrorCode* status),
                     (regex, limit, status), status)
TARVOKIT_ICU_FORWARD(UBool, uregex_findNext, (URegularExpression * regex, UErrorCode* status),
                     (regex, status), status)
TARVOKIT_ICU_FORWARD(UBool, uregex_matches,
                     (URegularExpression * regex, int32_t start, UErrorCode* status),
                     (regex, start, status), status)
TARVOKIT_ICU_FORWARD(int32_t, uregex_groupCount, (URegularExpression * regex, UErrorCode* status),
                     (regex, status), status)
TARVOKIT_ICU_FORWARD(int32_t, uregex_start,
                     (URegularExpression * regex, int32_t group, UErrorCode* status),
                     (regex, group, status), status)
TARVOKIT_ICU_FORWARD(int32_t, uregex_end,
                     (URegularExpression * regex, int32_t group, UErrorCode* status),
                     (regex, group, status), status)
TARVOKIT_ICU_FORWARD(void, uregex_appendReplacementUText,
                     (URegularExpression * regex, UText* replacement, UText* dest,
                      UErrorCode* status),
                     (regex, replacement, dest, status), status)
TARVOKIT_ICU_FORWARD(UText*, uregex_appendTailUText,
                     (URegularExpression * regex, UText* dest, UErrorCode* status),
                     (regex, dest, status), status)
