// Reading a Variant as a number, a string, a date, a logical or an array
// (the conversion operators and casts), and ROUND().
//
// The operators look at the value's own tag; only the non-const casts
// follow one level of reference.
#include <cmath>
#include <stdexcept>

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/numeric.h"

namespace tarvokit {

namespace {

constexpr double ten_thousand = 10000.0;

[[noreturn]] void mismatch() { throw RuntimeError(error_operand_type_mismatch); }

// Doubles outside the int64 range saturate; NaN reads as 0.
int64_t truncate_to_int64(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775808.0) return INT64_MAX;
    if (x < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(x);
}

// The currency range test of every conversion into currency.
money_type_st checked_money(money_type_st m) {
    if (!money_in_range(m)) throw RuntimeError(error_currency_value_out_of_range);
    return m;
}

}  // namespace

Variant::operator integer_type_st() const {
    switch (type) {
    case type_integer: return i;
    case type_numeric: return {truncate_to_int64(n.value)};
    case type_money: return {wide96_to_int64(wide96_divide(y, wide96_from_int32(10000)))};
    default: mismatch();
    }
}

Variant::operator int64_t() const { return static_cast<integer_type_st>(*this).value; }
Variant::operator uint64_t() const {
    return static_cast<uint64_t>(static_cast<integer_type_st>(*this).value);
}
Variant::operator int() const {
    return static_cast<int>(static_cast<uint32_t>(static_cast<integer_type_st>(*this).value));
}
Variant::operator unsigned int() const {
    return static_cast<uint32_t>(static_cast<integer_type_st>(*this).value);
}

Variant::operator double() const {
    switch (type) {
    case type_integer: return static_cast<double>(i.value);
    case type_numeric: return n.value;
    case type_money: return wide96_to_double(y) / ten_thousand;
    default: mismatch();
    }
}

Variant::operator numeric_type_st() const {
    switch (type) {
    case type_integer: return {static_cast<double>(i.value), 0};
    case type_numeric: return n;
    case type_money: return {wide96_to_double(y) / ten_thousand, 4};
    default: mismatch();
    }
}

// A numeric is truncated to whole ten-thousandths (ROUND-free), unlike the
// rounding numeric_to_money of arithmetic.
Variant::operator money_type_st() const {
    TARVOKIT_TRACE();
    try {
        switch (type) {
        case type_money: return y;
        case type_integer:
            return checked_money(wide96_multiply_int32(wide96_from_int64(i.value), 10000));
        case type_numeric:
            return checked_money(double_to_wide96(std::trunc(n.value * ten_thousand)));
        default: mismatch();
        }
    } catch (std::overflow_error const&) {
        throw RuntimeError(error_currency_value_out_of_range);
    }
}

Variant::operator date_st() const {
    if (type != type_date) mismatch();
    return d;
}

Variant::operator datetime_st() const {
    if (type != type_datetime) mismatch();
    return t;
}

Variant::operator String() const {
    if (type != type_string) mismatch();
    return string();
}

Variant::operator bool() const {
    if (type == type_false) return false;
    if (type == type_true) return true;
    mismatch();
}

Variant::operator Array*() {
    if (type != type_array) throw RuntimeError(error_not_array);
    return &array();
}

Variant::operator Array const*() const {
    if (type != type_array) throw RuntimeError(error_not_array);
    return &array();
}

// ---- casts ----

namespace {

Variant* follow(Variant* v) { return v->type == type_pointer ? v->pointer_target() : v; }

}  // namespace

void Variant::cast(Array** out) {
    Variant* v = follow(this);
    if (v->type != type_array) throw RuntimeError(error_invalid_argument);
    *out = &v->array();
}

void Variant::cast(String** out) {
    Variant* v = follow(this);
    if (v->type != type_string) throw RuntimeError(error_invalid_argument);
    *out = &v->string();
}

void Variant::cast(String* out) {
    Variant* v = follow(this);
    if (v->type != type_string) throw RuntimeError(error_invalid_argument);
    *out = v->string();
}

void Variant::cast(date_st* out) {
    Variant* v = follow(this);
    if (v->type == type_date) *out = v->d;
    else if (v->type == type_datetime) *out = {v->t.day};
    else throw RuntimeError(error_invalid_argument);
}

void Variant::cast(datetime_st* out) {
    Variant* v = follow(this);
    if (v->type == type_datetime) *out = v->t;
    else if (v->type == type_date) *out = {v->d.day, 0};
    else throw RuntimeError(error_invalid_argument);
}

void Variant::cast(integer_type_st* out) const { *out = static_cast<integer_type_st>(*this); }
void Variant::cast(money_type_st* out) const { *out = static_cast<money_type_st>(*this); }
void Variant::cast(numeric_type_st* out) const { *out = static_cast<numeric_type_st>(*this); }

// ---- ROUND() ----

// n is read as a signed 32-bit count. A numeric rounded to 0 decimals
// becomes an integer (one standard round); one too large for an integer stays
// a numeric with 0 decimals. A negative count rounds to tens, hundreds, ...
// and leaves a numeric with 0 decimals.
void Variant::round(uint64_t count) {
    TARVOKIT_TRACE();
    auto k = static_cast<int32_t>(static_cast<uint32_t>(count));
    switch (type) {
    case type_integer: return;
    case type_numeric:
        if (k != 0) {
            n.numeric_round(k);
            if (k < 0) n.decimals = 0;
            return;
        } else {
            double r = std::round(n.value);
            if (r >= -9223372036854775808.0 && r < 9223372036854775808.0)
                set(integer_type_st{static_cast<int64_t>(r)});
            else
                n = {r, 0};
            return;
        }
    case type_money: {
        money_type_st m = y;
        try {
            m.money_round(k);
        } catch (std::overflow_error const&) {
            throw RuntimeError(error_currency_value_out_of_range);
        }
        y = checked_money(m);
        return;
    }
    default: mismatch();
    }
}

}  // namespace tarvokit
