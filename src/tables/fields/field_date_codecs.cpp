// Codecs of the D (eight digits YYYYMMDD), T (Julian day and milliseconds,
// two int32) and L ("T" or "F") fields.
#include <cstring>

#include "tables/fields/field_codecs.h"
#include "tables/format/byte_order.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "values/date.h"

namespace tarvokit {

namespace {

constexpr uint64_t date_digits = 8;

void store_date_digits(DbfField const& f, int32_t day, uint8_t* record) {
    char* out = reinterpret_cast<char*>(f.at(record));
    if (day == 0) {
        std::memset(out, ' ', f.width);
        return;
    }
    int year = 0, month = 0, mday = 0;
    unserial_julian_date(date_st{day}, &year, &month, &mday);
    if (year < 0 || year > 9999) throw RuntimeError(error_invalid_date);
    __itoa_padl0(out, 4, static_cast<uint64_t>(year));
    __itoa_padl0(out + 4, 2, static_cast<uint64_t>(month));
    __itoa_padl0(out + 6, 2, static_cast<uint64_t>(mday));
}

void store_datetime(DbfField const& f, int32_t day, int32_t ms, uint8_t* record) {
    store_le32(f.at(record), static_cast<uint32_t>(day));
    store_le32(f.at(record) + 4, static_cast<uint32_t>(ms));
}

}  // namespace

// ---- D ----

namespace {

// Eight spaces are the empty date. Other bytes must be the digits of a day
// of the calendar; bytes that no date was written as (a letter, a month 13,
// 31 February) read as the empty date too, never as some other day.
date_st date_from_digits(uint8_t const* b) {
    for (uint64_t i = 0; i < date_digits; ++i)
        if (b[i] < '0' || b[i] > '9') return date_st{0};
    auto digit = [&](int i) { return static_cast<int>(b[i]) - '0'; };
    int year = 1000 * digit(0) + 100 * digit(1) + 10 * digit(2) + digit(3);
    int month = 10 * digit(4) + digit(5);
    int day = 10 * digit(6) + digit(7);
    date_st date{0};
    if (month < 1 || month > 12 || day < 1 || day > 31 ||
        serial_julian_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day), &date) != 0)
        return date_st{0};
    if (day > 28) {
        int y = 0, m = 0, d = 0;
        unserial_julian_date(date, &y, &m, &d);
        if (m != month) return date_st{0};
    }
    return date;
}

}  // namespace

void get_variant_from_date_field(field_ctx, DbfField const& f, uint8_t const* record,
                                 Variant* out) {
    out->set(date_from_digits(f.at(record)));
}

void set_date_field_from_date(field_ctx, DbfField const& f, date_st const& v, uint8_t* record) {
    store_date_digits(f, v.day, record);
}

void set_date_field_from_datetime_with_loss(field_ctx, DbfField const& f, datetime_st const& v,
                                            uint8_t* record) {
    store_date_digits(f, v.day, record);
}

// ---- T ----

// Milliseconds rounded to whole seconds, a remainder above 500 rounding up;
// a time that reaches 24:00:00 becomes 00:00:00 of the next day.
void get_variant_from_datetime_field(field_ctx, DbfField const& f, uint8_t const* record,
                                     Variant* out) {
    int32_t day = static_cast<int32_t>(load_le32(f.at(record)));
    int64_t ms = static_cast<int32_t>(load_le32(f.at(record) + 4));
    int64_t q = ms / 1000, r = ms % 1000;
    ms = 1000 * (r > 500 ? q + 1 : q);
    if (ms == milliseconds_per_day && day != INT32_MAX) {
        ++day;
        ms = 0;
    }
    out->set(datetime_st{day, static_cast<int32_t>(ms)});
}

void set_datetime_field_from_date(field_ctx, DbfField const& f, date_st const& v,
                                  uint8_t* record) {
    store_datetime(f, v.day, 0, record);
}

void set_datetime_field_from_datetime(field_ctx, DbfField const& f, datetime_st const& v,
                                      uint8_t* record) {
    store_datetime(f, v.day, v.milliseconds, record);
}

// ---- L ----

// .F. for a zero byte, a space (the blank record's byte) or "F"; every
// other byte, whatever program wrote it, is .T.. A false value is stored
// as "F", as other programs store it and read it back.
void get_variant_from_logical_field(field_ctx, DbfField const& f, uint8_t const* record,
                                    Variant* out) {
    uint8_t b = *f.at(record);
    out->set_bool(b != 0 && b != ' ' && b != 'F');
}

void set_logical_field_from_bool(field_ctx, DbfField const& f, bool v, uint8_t* record) {
    *f.at(record) = v ? 'T' : 'F';
}

}  // namespace tarvokit
