// The regional formats the runtime takes from ICU's default locale: the
// default character set at start-up (program files need it), and the first
// day of the week, decimal point and thousands separator when something
// first asks for them (SET SYSFORMATS, SET("SYSFORMATS")): a program that
// never does spares ICU opening a calendar and the locale's number data.
// An ICU failure leaves a field as it was.
#include <unicode/ucal.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstring>
#include <mutex>

#include "services/runtime.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"

namespace tarvokit {
namespace {

// The first weekday depends on the locale's region alone: the calendar is
// opened in UTC, which spares ICU finding and loading the host's time zone.
void read_first_weekday(Runtime* runtime, char const* locale) {
    static UChar const utc[] = u"UTC";
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(utc, -1, locale, UCAL_DEFAULT, &status);
    if (!calendar)
        return;
    if (U_SUCCESS(status))
        runtime->system_first_weekday = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    ucal_close(calendar);
}

// The first code point of one of the format's number symbols; false when
// there is none.
bool first_code_point(UNumberFormat const* format, UNumberFormatSymbol symbol, UChar32* out) {
    UChar text[16];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unum_getSymbol(format, symbol, text, 16, &status);
    if (U_FAILURE(status) || length <= 0)
        return false;
    int32_t i = 0;
    U16_NEXT(text, i, length, *out);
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

// The number symbols of the locale's decimal format.
void read_separators(Runtime* runtime, char const* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status);
    if (U_FAILURE(status)) {
        unum_close(format);
        return;
    }
    UChar32 c;
    if (first_code_point(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, &c)) {
        set_point(runtime, c);
        if (first_code_point(format, UNUM_GROUPING_SEPARATOR_SYMBOL, &c))
            runtime->separator_char = c;
    }
    unum_close(format);
}

}  // namespace

void read_locale_charset(Runtime* runtime) {
    runtime->default_charset = get_charset_by_country_lang(uloc_getDefault());
}

void read_system_formats(Runtime* runtime) {
    std::call_once(runtime->services->system_formats_read, [runtime] {
        char const* locale = uloc_getDefault();
        read_first_weekday(runtime, locale);
        read_separators(runtime, locale);
    });
}

}  // namespace tarvokit
