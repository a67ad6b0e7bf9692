// DTOC and TTOC texts from the calendar fields (date_text.h).
#include "builtins/date_text.h"

#include <cstring>

#include "values/date.h"

namespace tarvokit {
namespace {

enum class Order { None, MonthDayYear, YearMonthDay, DayMonthYear };

// Indexed by DateTimeFormat; None where ICU writes the text.
constexpr Order orders[date_format_kinds] = {
    Order::MonthDayYear,  // AMERICAN
    Order::YearMonthDay,  // ANSI
    Order::DayMonthYear,  // BRITISH
    Order::DayMonthYear,  // DMY
    Order::DayMonthYear,  // FRENCH
    Order::DayMonthYear,  // GERMAN
    Order::DayMonthYear,  // ITALIAN
    Order::YearMonthDay,  // JAPAN
    Order::None,          // LONG
    Order::MonthDayYear,  // MDY
    Order::None,          // SHORT
    Order::None,          // TAIWAN
    Order::MonthDayYear,  // USA
    Order::YearMonthDay,  // YMD
};

// A mark goes into the ICU pattern as it is: letters and quotes there are
// pattern syntax, so texts with them are left to ICU.
bool literal_in_pattern(char const* text) {
    for (char const* p = text; *p; ++p) {
        char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') return false;
    }
    return true;
}

// Appends text or digits to a buffer that the callers size for the longest
// text (marks and separators are short).
struct Writer {
    char* out;
    size_t size;
    size_t used = 0;
    bool overflow = false;

    void text(char const* s) {
        size_t n = std::strlen(s);
        if (used + n >= size) {
            overflow = true;
            return;
        }
        std::memcpy(out + used, s, n);
        used += n;
    }
    void digits(int value, int width) {
        if (used + static_cast<size_t>(width) >= size) {
            overflow = true;
            return;
        }
        for (int i = width - 1; i >= 0; --i) {
            out[used + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        used += static_cast<size_t>(width);
    }
};

Order order_of(DateTextLayout const& layout) {
    if (layout.kind < 0 || layout.kind >= date_format_kinds) return Order::None;
    if (!literal_in_pattern(layout.mark)) return Order::None;
    return orders[layout.kind];
}

void write_fields(Writer& w, Order order, DateTextLayout const& layout, int year, int month,
                  int day) {
    auto write_year = [&] { layout.century ? w.digits(year, 4) : w.digits(year % 100, 2); };
    switch (order) {
    case Order::MonthDayYear:
        w.digits(month, 2), w.text(layout.mark), w.digits(day, 2), w.text(layout.mark);
        write_year();
        break;
    case Order::YearMonthDay:
        write_year();
        w.text(layout.mark), w.digits(month, 2), w.text(layout.mark), w.digits(day, 2);
        break;
    case Order::DayMonthYear:
        w.digits(day, 2), w.text(layout.mark), w.digits(month, 2), w.text(layout.mark);
        write_year();
        break;
    case Order::None: break;
    }
}

bool finish(Writer& w, size_t* n) {
    if (w.overflow) return false;
    w.out[w.used] = '\0';
    *n = w.used;
    return true;
}

}  // namespace

bool write_date_text(date_st date, DateTextLayout const& layout, char* out, size_t out_size,
                     size_t* n) {
    Order order = order_of(layout);
    if (order == Order::None || date.day == 0) return false;
    int year, month, day;
    unserial_julian_date(date, &year, &month, &day);
    if (year < 1 || year > 9999) return false;
    Writer w{out, out_size};
    write_fields(w, order, layout, year, month, day);
    return finish(w, n);
}

bool write_datetime_text(datetime_st value, DateTextLayout const& layout, char* out,
                         size_t out_size, size_t* n) {
    Order order = order_of(layout);
    if (order == Order::None || value.day == 0) return false;
    int year, month, day, hour, minute, second, millisecond;
    unserial_julian_date(value, &year, &month, &day, &hour, &minute, &second, &millisecond);
    if (year < 1 || year > 9999) return false;
    Writer w{out, out_size};
    write_fields(w, order, layout, year, month, day);
    w.text(layout.date_time_separator);
    if (layout.hours == 12)
        w.digits(hour % 12 == 0 ? 12 : hour % 12, 2);
    else
        w.digits(hour, 2);
    w.text(layout.time_separator);
    w.digits(minute, 2);
    if (layout.seconds) {
        w.text(layout.time_separator);
        w.digits(second, 2);
    }
    if (layout.hours == 12) w.text(hour < 12 ? " AM" : " PM");
    return finish(w, n);
}

}  // namespace tarvokit
