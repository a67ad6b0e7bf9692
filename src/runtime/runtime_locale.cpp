// The regional formats the runtime takes from ICU's default locale at
// start-up: first day of the week, decimal point, thousands separator and
// the default character set. An ICU failure leaves a field as it was.
#include <unicode/ucal.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstring>

#include "runtime/runtime.h"
#include "tarvokit/charset.h"

namespace tarvokit {
namespace {

void read_first_weekday(Runtime* runtime, char const* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(nullptr, 0, locale, UCAL_DEFAULT, &status);
    if (!calendar)
        return;
    if (U_SUCCESS(status))
        runtime->system_first_weekday = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    ucal_close(calendar);
}

// The first code point of a number-format symbol; false when unreadable.
bool read_symbol(UNumberFormat* format, UNumberFormatSymbol which, UChar32* out) {
    UErrorCode status = U_ZERO_ERROR;
    UChar text[10];
    int32_t n = unum_getSymbol(format, which, text, 10, &status);
    if (U_FAILURE(status) || n <= 0)
        return false;
    int32_t i = 0;
    U16_NEXT(text, i, n, *out);
    return true;
}

// The point as bytes: one ASCII byte when it is ASCII, else its UTF-8.
void set_point(Runtime* runtime, UChar32 c) {
    runtime->point_char = c;
    std::memset(runtime->point_bytes, 0, sizeof runtime->point_bytes);
    if (c < 0x80) {
        runtime->point_bytes[0] = static_cast<char>(c);
        runtime->point_is_ascii = true;
        return;
    }
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(runtime->point_bytes), n, 4, c, error);
    if (error)
        runtime->point_bytes[0] = '.';
    runtime->point_is_ascii = false;
}

void read_separators(Runtime* runtime, char const* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status);
    if (!format)
        return;
    UChar32 c;
    if (U_SUCCESS(status) && read_symbol(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, &c)) {
        set_point(runtime, c);
        if (read_symbol(format, UNUM_GROUPING_SEPARATOR_SYMBOL, &c))
            runtime->separator_char = c;
    }
    unum_close(format);
}

}  // namespace

void read_locale_formats(Runtime* runtime) {
    char const* locale = uloc_getDefault();
    read_first_weekday(runtime, locale);
    read_separators(runtime, locale);
    runtime->default_charset = get_charset_by_country_lang(locale);
}

}  // namespace tarvokit
