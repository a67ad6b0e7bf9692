// Regional rendering of dates and datetimes with a cached ICU formatter.
//
// The day number is split into calendar fields, which are set on a fresh
// Gregorian calendar and formatted. The calendar is proleptic (no switch to
// the Julian calendar in 1582), as the engine's day numbers are, and keeps
// its fields in UTC, so that a time of day that a daylight-saving change
// skips in the local zone is still printed as stored. The formatter is used
// under its lock: ICU formatters are not safe for concurrent use.
#include "values/date_format.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/utf8_steps.h"
#include "values/date.h"
#include "values/formatter_lock.h"

namespace tarvokit {
namespace {

// Room for the formatted text; more than any locale's full date needs.
constexpr int32_t text_room = 256;

// Earlier than day number 1, so that the Gregorian rules apply to every day.
constexpr UDate proleptic_change = -1e16;

struct CalendarCloser {
    void operator()(UCalendar* c) const { ucal_close(c); }
};
using CalendarHandle = std::unique_ptr<UCalendar, CalendarCloser>;

CalendarHandle open_calendar() {
    UErrorCode status = U_ZERO_ERROR;
    static UChar const utc[] = u"UTC";
    CalendarHandle cal(ucal_open(utc, -1, nullptr, UCAL_GREGORIAN, &status));
    if (U_FAILURE(status) || !cal) throw RuntimeError(error_feature_not_available);
    ucal_setGregorianChange(cal.get(), proleptic_change, &status);
    if (U_FAILURE(status)) throw RuntimeError(error_feature_not_available);
    return cal;
}

// UTF-16 to UTF-8 into out: whole characters only, at most out_size - 1
// bytes, then a NUL. Unpaired surrogates become U+FFFD.
size_t utf16_to_utf8(char16_t const* text, size_t units, char* out, size_t out_size) {
    if (out_size == 0) return 0;
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(nullptr, 0, &needed, text, static_cast<int32_t>(units), 0xFFFD, nullptr,
                       &status);
    std::string utf8(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(utf8.data(), needed, &needed, text, static_cast<int32_t>(units), 0xFFFD,
                       nullptr, &status);
    size_t n = utf8_cut(utf8.data(), utf8.size(), out_size - 1);
    std::memcpy(out, utf8.data(), n);
    out[n] = '\0';
    return n;
}

size_t blank_text(String const& blank, char* out, size_t out_size) {
    std::u16string units(blank.size() / 2, u'\0');
    std::memcpy(units.data(), blank.read(), units.size() * 2);
    return utf16_to_utf8(units.data(), units.size(), out, out_size);
}

// Formats the calendar with the cached formatter; RuntimeError 11 on failure.
int32_t format_calendar(UDateFormat* formatter, FormatterLock* lock, UCalendar* cal,
                        UChar* text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n;
    if (lock) {
        std::lock_guard<std::mutex> hold(lock->mutex);
        n = udat_formatCalendar(formatter, cal, text, text_room, nullptr, &status);
    } else {
        n = udat_formatCalendar(formatter, cal, text, text_room, nullptr, &status);
    }
    if (U_FAILURE(status) || n > text_room) throw RuntimeError(error_invalid_argument);
    return n;
}

}  // namespace

size_t format_date(int day_number, char* out, size_t out_size, date_format_st* format) {
    TARVOKIT_TRACE();
    if (day_number == 0) return blank_text(format->blank, out, out_size);

    CalendarHandle cal = open_calendar();
    int year, month, day;
    unserial_julian_date(date_st{day_number}, &year, &month, &day);
    UErrorCode status = U_ZERO_ERROR;
    ucal_setDate(cal.get(), year, month - 1, day, &status);
    if (U_FAILURE(status)) throw RuntimeError(error_invalid_argument);

    UChar text[text_room];
    int32_t n = format_calendar(format->formatter, format->lock, cal.get(), text);
    return utf16_to_utf8(text, static_cast<size_t>(n), out, out_size);
}

size_t format_datetime(datetime_st value, char* out, size_t out_size, datetime_format_st* format) {
    TARVOKIT_TRACE();
    if (value.day == 0) return blank_text(format->blank, out, out_size);

    CalendarHandle cal = open_calendar();
    int year, month, day, hour, minute, second, millisecond;
    unserial_julian_date(value, &year, &month, &day, &hour, &minute, &second, &millisecond);
    UErrorCode status = U_ZERO_ERROR;
    ucal_setDateTime(cal.get(), year, month - 1, day, hour, minute, second, &status);
    if (U_FAILURE(status)) throw RuntimeError(error_invalid_argument);

    UChar text[text_room];
    int32_t n = format_calendar(format->formatter, format->lock, cal.get(), text);
    for (int32_t i = 0; i < n; ++i)
        if (text[i] == 0x202F) text[i] = u' ';
    return utf16_to_utf8(text, static_cast<size_t>(n), out, out_size);
}

}  // namespace tarvokit
