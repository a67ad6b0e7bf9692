// Codecs of the number fields: N and F (decimal text), I (int32), Y
// (int64 ten-thousandths), B (IEEE double).
//
// N and F text is read as the C library's atof reads text, in the "C"
// locale whatever the process locale, from at most 99 bytes: leading white
// space is skipped and the number ends at the first byte that cannot
// continue it, so that blanks, asterisks (a number too wide for the field)
// or text with no digits read as 0 and "1,200.00" reads as 1. Other
// programs' files hold such text and are read as they read them; no bytes
// of an N or F field are an error. The text is written by
// format_fixed_numeric with the field's width and decimals.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "tables/fields/field_codecs.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/numeric.h"
#include "values/value_text.h"

namespace tarvokit {

namespace {

constexpr uint64_t numeric_text_limit = 99;

locale_t c_locale() {
    static locale_t const loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

void store_integer4(DbfField const& f, int64_t v, uint8_t* record) {
    if (v > INT32_MAX) throw_positive_overflow();
    if (v < INT32_MIN) throw_negative_overflow();
    store_le32(f.at(record), static_cast<uint32_t>(static_cast<int32_t>(v)));
}

void store_money(DbfField const& f, money_type_st const& m, uint8_t* record) {
    store_le64(f.at(record), static_cast<uint64_t>(wide96_to_int64(m)));
}

void store_double(DbfField const& f, double x, uint8_t* record) {
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    store_le64(f.at(record), bits);
}

void store_numeric_text(DbfField const& f, double x, bool rounding, uint8_t* record) {
    format_fixed_numeric(x, rounding, reinterpret_cast<char*>(f.at(record)), f.width, f.decimals);
}

// The usual field text, blanks, a sign, at most 15 digits with a point and
// blanks after it, is exact as a whole number over a power of ten, which one
// correctly rounded division turns into the same double as strtod. Anything
// else goes to strtod_l.
bool plain_decimal(char const* p, char const* end, double* out) {
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    while (p < end && *p == ' ') ++p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    uint64_t mantissa = 0;
    int digits = 0, fraction = -1;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            if (++digits > 15) return false;
            if (fraction >= 0) ++fraction;
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    while (p < end && *p == ' ') ++p;
    if (p != end) return false;
    double x = static_cast<double>(mantissa);
    if (fraction > 0) x /= powers[fraction];
    *out = negative ? -x : x;
    return true;
}

double numeric_field_value(DbfField const& f, char const* text) {
    uint64_t n = f.width < numeric_text_limit ? f.width : numeric_text_limit;
    double x;
    if (plain_decimal(text, text + n, &x)) return x;
    char buffer[numeric_text_limit + 1];
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return strtod_l(buffer, nullptr, c_locale());
}

}  // namespace

// ---- N and F ----

void get_variant_from_numeric_field(field_ctx, DbfField const& f, uint8_t const* record,
                                    Variant* out) {
    double x = numeric_field_value(f, reinterpret_cast<char const*>(f.at(record)));
    out->set_float(x, f.decimals);
}

void set_numeric_from_integer(field_ctx, DbfField const& f, integer_type_st const& v,
                              uint8_t* record) {
    store_numeric_text(f, static_cast<double>(v.value), false, record);
}

void set_numeric_from_numeric(field_ctx, DbfField const& f, numeric_type_st const& v,
                              uint8_t* record) {
    store_numeric_text(f, v.value, true, record);
}

void set_numeric_from_money(field_ctx, DbfField const& f, money_type_st const& v,
                            uint8_t* record) {
    store_numeric_text(f, wide96_to_double(v) / 10000.0, true, record);
}

// ---- I ----

void get_variant_from_integer4_field(field_ctx, DbfField const& f, uint8_t const* record,
                                     Variant* out) {
    out->set_integer(static_cast<int64_t>(static_cast<int32_t>(load_le32(f.at(record)))));
}

void set_integer4_from_integer(field_ctx, DbfField const& f, integer_type_st const& v,
                               uint8_t* record) {
    store_integer4(f, v.value, record);
}

void set_integer4_from_numeric_rnd(field_ctx, DbfField const& f, numeric_type_st const& v,
                                   uint8_t* record) {
    numeric_type_st n = v;
    double x = n.numeric_round(0);
    if (!(x <= static_cast<double>(INT32_MAX))) {
        if (x < 0) throw_negative_overflow();
        throw_positive_overflow();
    }
    if (x < static_cast<double>(INT32_MIN)) throw_negative_overflow();
    store_integer4(f, static_cast<int64_t>(x), record);
}

void set_integer4_from_money_rnd(field_ctx, DbfField const& f, money_type_st const& v,
                                 uint8_t* record) {
    wide96 whole = wide96_divide_rounded(v, wide96_from_int32(10000));
    store_integer4(f, wide96_to_int64(whole), record);
}

// ---- Y ----

void get_variant_from_currency_field(field_ctx, DbfField const& f, uint8_t const* record,
                                     Variant* out) {
    out->set(wide96_from_int64(static_cast<int64_t>(load_le64(f.at(record)))));
}

void get_chars_from_currency_field(field_ctx, DbfField const& f, uint8_t const* record, char* out,
                                   uint64_t* length, Charset const**) {
    int64_t v = static_cast<int64_t>(load_le64(f.at(record)));
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char text[32];
    char* p = text + sizeof text;
    uint64_t fraction = magnitude % 10000;
    for (int i = 0; i < 4; ++i, fraction /= 10) *--p = static_cast<char>('0' + fraction % 10);
    *--p = '.';
    for (uint64_t whole = magnitude / 10000; whole != 0; whole /= 10)
        *--p = static_cast<char>('0' + whole % 10);
    if (v < 0) *--p = '-';
    uint64_t n = static_cast<uint64_t>(text + sizeof text - p);
    if (n > *length) throw dbf_error_buffer_overflow();
    std::memcpy(out, p, n);
    *length = n;
}

void set_money_from_money(field_ctx, DbfField const& f, money_type_st const& v,
                          uint8_t* record) {
    store_money(f, v, record);
}

void set_money_from_integer(field_ctx, DbfField const& f, integer_type_st const& v,
                            uint8_t* record) {
    store_money(f, wide96_multiply_int64(wide96_from_int64(v.value), 10000), record);
}

void set_money_from_numeric(field_ctx, DbfField const& f, numeric_type_st const& v,
                            uint8_t* record) {
    money_type_st m{};
    numeric_to_money(v, &m);
    store_money(f, m, record);
}

// ---- B ----

void get_variant_from_double_field(field_ctx, DbfField const& f, uint8_t const* record,
                                   Variant* out) {
    uint64_t bits = load_le64(f.at(record));
    double x;
    std::memcpy(&x, &bits, 8);
    out->set_float(x, f.decimals);
}

void set_double_from_integer(field_ctx, DbfField const& f, integer_type_st const& v,
                             uint8_t* record) {
    store_double(f, static_cast<double>(v.value), record);
}

void set_double_from_numeric(field_ctx, DbfField const& f, numeric_type_st const& v,
                             uint8_t* record) {
    store_double(f, v.value, record);
}

void set_double_from_money(field_ctx, DbfField const& f, money_type_st const& v,
                           uint8_t* record) {
    store_double(f, wide96_to_double(v) / 10000.0, record);
}

}  // namespace tarvokit
