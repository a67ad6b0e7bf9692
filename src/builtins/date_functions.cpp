// Date and time built-ins: the current date and time, building dates and
// datetimes from their parts and taking them apart, day numbers, the texts
// of DTOS, DTOC and TTOC, the day of the week and the names of days and
// months.
//
// The clock is read with clock_gettime and broken down by localtime_r, so
// TZ is honoured. Texts follow the data session's date settings through the
// runtime's cached ICU formatters; the kinds whose text is only digits and
// marks (not LONG, SHORT or TAIWAN) are written here from the calendar
// fields, which gives the same text without ICU (date_text.h).
#include <time.h>
#include <unicode/udat.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "builtins/date_text.h"
#include "builtins/null_argument.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "values/date.h"
#include "values/date_format.h"
#include "values/session_settings.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

struct LocalNow {
    int year, month, day, hour, minute, second, millisecond;
    time_t seconds_since_epoch;
};

LocalNow local_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    return LocalNow{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                    parts.tm_min,         parts.tm_sec,    static_cast<int>(now.tv_nsec / 1000000),
                    now.tv_sec};
}

// Argument i as a date: a datetime gives its day; anything else is 11.
date_st date_argument(VmStack* stack, size_t i) {
    Variant const* v = Param(stack, i);
    if (v->type == type_date) return v->d;
    if (v->type == type_datetime) return date_st{v->t.day};
    throw RuntimeError(error_invalid_argument);
}

// Argument i as a datetime: a date gives midnight (the empty date the empty
// datetime).
datetime_st datetime_argument(VmStack* stack, size_t i) {
    Variant const* v = Param(stack, i);
    if (v->type == type_datetime) return v->t;
    if (v->type == type_date) return datetime_st{v->d.day, 0};
    throw RuntimeError(error_invalid_argument);
}

// Argument i as a 32-bit part, or `fallback` when absent or .NULL.
int32_t part_argument(VmStack* stack, uint64_t argc, size_t i, int32_t fallback) {
    if (argc < i || is_null_argument(Param(stack, i))) return fallback;
    int64_t v = VarGetInt64(Param(stack, i));
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw RuntimeError(error_numeric_overflow);
    return static_cast<int32_t>(v);
}

struct Fields {
    int year, month, day;
};

Fields fields_of(date_st d) {
    Fields f{};
    unserial_julian_date(d, &f.year, &f.month, &f.day);
    return f;
}

// The date of the fields; 2034 when they name no date or run on into
// another one (February 30, month 13).
date_st checked_date(int year, int month, int day) {
    date_st out{0};
    bool plain = month >= 0 && month <= 12 && day >= 0 && day <= 31;
    if (!plain || serial_julian_date(year, static_cast<unsigned>(month),
                                     static_cast<unsigned>(day), &out) != 0)
        throw RuntimeError(error_invalid_date);
    Fields back = fields_of(out);
    if (back.year != year || back.month != month || back.day != day)
        throw RuntimeError(error_invalid_date);
    return out;
}

// Weekday 1..7 counted from `first` (1 = Sunday) by Zeller's congruence on
// the calendar fields; the empty date is year, month and day 0.
int64_t day_of_week(date_st d, int64_t first) {
    Fields f = fields_of(d);
    int64_t y = f.year, m = f.month;
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    int64_t k = y % 100, j = y / 100;
    int64_t h = 13 * (m + 1) / 5 + f.day + k + k / 4 + j / 4 + 5 * j;
    return ((h - first) % 7 + 7) % 7 + 1;
}

void set_utf8(Variant* result, char const* text, size_t n) { VarSetUtf8Len(result, text, n); }

// The weekday and month names of the default locale, read from ICU once.
struct CalendarNames {
    String weekdays[8];  // 1 = Sunday
    String months[12];
    String empty;

    CalendarNames() : empty(String::fromBytes("", 0, Charset::utf16le)) {
        for (String& s : weekdays) s = empty;
        for (String& s : months) s = empty;
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* f = udat_open(UDAT_MEDIUM, UDAT_MEDIUM, nullptr, nullptr, -1, nullptr, -1,
                                   &status);
        if (U_FAILURE(status) || f == nullptr) return;
        for (int i = 1; i <= 7; ++i) weekdays[i] = symbol(f, UDAT_WEEKDAYS, i);
        for (int i = 0; i < 12; ++i) months[i] = symbol(f, UDAT_MONTHS, i);
        udat_close(f);
    }

    // A symbol of at most 32 UTF-16 units, as a UTF-16LE string.
    String symbol(UDateFormat* f, UDateFormatSymbolType type, int index) const {
        UChar units[33];
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = udat_getSymbols(f, type, index, units, 32, &status);
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return empty;
        if (n > 32) n = 32;
        return String::fromBytes(reinterpret_cast<char const*>(units),
                                 static_cast<size_t>(n) * 2, Charset::utf16le);
    }
};

CalendarNames const& calendar_names() {
    static CalendarNames const names;
    return names;
}

}  // namespace

// DATE([year [, month [, day]]]): today, or today with the given parts.
void date(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    LocalNow now = local_now();
    int32_t year = part_argument(stack, argc, 1, now.year);
    int32_t month = part_argument(stack, argc, 2, now.month);
    int32_t day = part_argument(stack, argc, 3, now.day);
    result->set(checked_date(year, month, day));
}

// DATETIME([year, month, day [, hour [, minute [, second]]]]).
void datetime(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    LocalNow now = local_now();
    if (argc == 1 || argc == 2) throw RuntimeError(error_too_few_arguments);
    int32_t year = now.year, month = now.month, day = now.day;
    int32_t hour = now.hour, minute = now.minute, second = now.second;
    if (argc > 0) {
        year = part_argument(stack, argc, 1, now.year);
        month = part_argument(stack, argc, 2, now.month);
        day = part_argument(stack, argc, 3, now.day);
        hour = part_argument(stack, argc, 4, 0);
        minute = part_argument(stack, argc, 5, 0);
        second = part_argument(stack, argc, 6, 0);
    }
    date_st d = checked_date(year, month, day);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw RuntimeError(error_invalid_date);
    if (d.day == 0 && (hour | minute | second) != 0) throw RuntimeError(error_invalid_date);
    result->set(datetime_st{d.day, ((hour * 60 + minute) * 60 + second) * 1000});
}

// TIME([x]): "hh:mm:ss", with any argument "hh:mm:ss.cc" (hundredths).
void _time(VmStack*, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    LocalNow now = local_now();
    char text[32];
    int n = argc == 0 ? std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute,
                                      now.second)
                      : std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", now.hour,
                                      now.minute, now.second, now.millisecond / 10);
    result->set(String::fromBytes(text, static_cast<size_t>(n), Charset::ascii));
}

// SECONDS(): seconds since local midnight, to the millisecond.
void seconds(VmStack*, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    LocalNow now = local_now();
    tm midnight{};
    midnight.tm_year = now.year - 1900;
    midnight.tm_mon = now.month - 1;
    midnight.tm_mday = now.day;
    midnight.tm_isdst = -1;
    time_t start = mktime(&midnight);
    int64_t ms = (static_cast<int64_t>(now.seconds_since_epoch) - start) * 1000 + now.millisecond;
    result->set_float(static_cast<double>(ms) / 1000, 3);
}

void year(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(fields_of(date_argument(stack, 1)).year);
}

void month(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(fields_of(date_argument(stack, 1)).month);
}

void day(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(fields_of(date_argument(stack, 1)).day);
}

void hour(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(datetime_argument(stack, 1).milliseconds / 3600000);
}

void minute(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(datetime_argument(stack, 1).milliseconds / 60000 % 60);
}

// SEC().
void second(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(datetime_argument(stack, 1).milliseconds / 1000 % 60);
}

void julian(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_integer(date_argument(stack, 1).day);
}

void dtot(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set(datetime_st{date_argument(stack, 1).day, 0});
}

void ttod(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set(date_st{datetime_argument(stack, 1).day});
}

// DTOS(): "yyyyMMdd", eight blanks for the empty date.
void dtos(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    date_st d = date_argument(stack, 1);
    char text[32];
    size_t n = 8;
    if (d.day == 0) {
        std::snprintf(text, sizeof text, "        ");
    } else {
        Fields f = fields_of(d);
        n = static_cast<size_t>(
            std::snprintf(text, sizeof text, "%04d%02d%02d", f.year, f.month, f.day));
    }
    result->set(String::fromBytes(text, n, Charset::ascii));
}

// DTOC(date [, x]): the session's date text; with x "yyyyMMdd".
void dtoc(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) {
        result->set_null();
        return;
    }
    date_st d = date_argument(stack, 1);
    DateTextLayout layout{};
    if (argc >= 2) {
        layout = DateTextLayout{DateFormatYmd, true, "", 24, true, "", ""};
    } else {
        SessionSettings const& s = session_settings(stack);
        layout = DateTextLayout{s.date_format, s.century, s.mark, s.hours, s.seconds, ", ", ":"};
    }
    char buffer[128];
    size_t n = 0;
    if (d.day != 0 && write_date_text(d, layout, buffer, sizeof buffer, &n)) {
        set_utf8(result, buffer, n);
        return;
    }
    date_format_st format = stack->services->dateFormat(layout.kind, layout.century, layout.mark);
    n = format_date(d.day, buffer, sizeof buffer, &format);
    set_utf8(result, buffer, n);
}

// TTOC(datetime [, mode]): the session's datetime text; mode 1
// "yyyyMMddHHmmss", mode 3 "yyyy-MM-ddTHH:mm:ss".
void ttoc(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    datetime_st t = datetime_argument(stack, 1);
    DateTextLayout layout{};
    char const* pattern_separator = nullptr;  // the separator as the ICU pattern writes it
    if (argc >= 2) {
        int64_t mode = VarGetInt64(Param(stack, 2));
        if (mode == 1) {
            layout = DateTextLayout{DateFormatYmd, true, "", 24, true, "", ""};
            pattern_separator = "";
        } else if (mode == 3) {
            layout = DateTextLayout{DateFormatYmd, true, "-", 24, true, "T", ":"};
            pattern_separator = "'T'";
        } else {
            throw RuntimeError(error_invalid_argument);
        }
    } else {
        SessionSettings const& s = session_settings(stack);
        layout = DateTextLayout{s.date_format, s.century, s.mark, s.hours, s.seconds, ", ", ":"};
        pattern_separator = ", ";
    }
    char buffer[256];
    size_t n = 0;
    if (t.day != 0 && write_datetime_text(t, layout, buffer, sizeof buffer, &n)) {
        set_utf8(result, buffer, n);
        return;
    }
    datetime_format_st format =
        stack->services->dateTimeFormat(layout.kind, layout.century, layout.mark, layout.hours,
                                       layout.seconds, pattern_separator, layout.time_separator);
    n = format_datetime(t, buffer, sizeof buffer, &format);
    set_utf8(result, buffer, n);
}

// DOW(date [, first]): first 0 reads SET FDOW.
void dow(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    date_st d = date_argument(stack, 1);
    int64_t first = argc >= 2 ? VarGetInt64(Param(stack, 2)) : 1;
    if (static_cast<uint64_t>(first) > 7) throw RuntimeError(error_invalid_argument);
    if (first == 0) first = stack->services->fdow.load(std::memory_order_relaxed);
    result->set_integer(day_of_week(d, first));
}

// CDOW(): the weekday's name in the default locale; .NULL. for .NULL.
void cdow(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    int64_t n = day_of_week(date_argument(stack, 1), 1);
    result->set(calendar_names().weekdays[n]);
}

// CMONTH(): the month's name in the default locale; "" for the empty date.
void cmonth(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    date_st d = date_argument(stack, 1);
    CalendarNames const& names = calendar_names();
    if (d.day == 0) {
        result->set(names.empty);
        return;
    }
    result->set(names.months[fields_of(d).month - 1]);
}

}  // namespace tarvokit
