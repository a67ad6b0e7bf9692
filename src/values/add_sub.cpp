// Addition and subtraction of values, in place on the left operand.
//
// Both dispatch on the pair (left tag, right tag). Integer sums that leave
// 64 bits become numerics; currency is exact through wide integers and
// fails with 1988 outside its range; dates and datetimes move by whole days
// and seconds and fail with 2034 outside the day range; character values
// are joined (string_operators.cpp).
#include <cmath>
#include <stdexcept>

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/numeric.h"
#include "values/operators.h"

namespace tarvokit {

namespace {

constexpr int pair(int left, int right) { return left * 16 + right; }

constexpr int64_t seconds_per_day = 86400;
constexpr int64_t ms_per_day = 86400000;

[[noreturn]] void mismatch() { throw RuntimeError(error_operand_type_mismatch); }

int32_t checked_day(__int128 day) {
    if (day > max_day_number) throw_positive_overflow();
    if (day < 0) throw_negative_overflow();
    return static_cast<int32_t>(day);
}

// The day counter is read as an unsigned 32-bit number.
__int128 day_count(int32_t day) { return static_cast<uint32_t>(day); }

// A numeric as a whole count (days or seconds): truncated toward zero,
// saturated beyond int64 (the day range check then fails); NaN fails.
int64_t whole(double x) {
    if (std::isnan(x)) throw_positive_overflow();
    if (x >= 9223372036854775808.0) return INT64_MAX;
    if (x < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(x);
}

// ---- numbers ----

void integer_result(Variant* left, int64_t a, int64_t b, bool subtract) {
    int64_t r;
    bool overflow = subtract ? __builtin_sub_overflow(a, b, &r) : __builtin_add_overflow(a, b, &r);
    if (!overflow) return left->set(integer_type_st{r});
    double x = subtract ? static_cast<double>(a) - static_cast<double>(b)
                        : static_cast<double>(a) + static_cast<double>(b);
    left->set(numeric_type_st{x, 0});
}

void numeric_result(Variant* left, numeric_type_st a, numeric_type_st b, bool subtract) {
    numeric_type_st r{subtract ? a.value - b.value : a.value + b.value,
                      a.decimals > b.decimals ? a.decimals : b.decimals};
    r.numeric_normalize();
    left->set(r);
}

// An operand as a currency count: integers exactly, numerics rounded to at
// most four decimals.
money_type_st money_operand(Variant const* v) {
    switch (v->type) {
    case type_integer: return wide96_multiply_int32(wide96_from_int64(v->i.value), 10000);
    case type_numeric: {
        money_type_st m;
        numeric_to_money(v->n, &m);
        return m;
    }
    default: return v->y;
    }
}

void money_result(Variant* left, Variant const* right, bool subtract) {
    money_type_st r;
    try {
        money_type_st a = money_operand(left), b = money_operand(right);
        r = subtract ? wide96_subtract(a, b) : wide96_add(a, b);
    } catch (std::overflow_error const&) {
        throw RuntimeError(error_currency_value_out_of_range);
    }
    if (!money_in_range(r)) throw RuntimeError(error_currency_value_out_of_range);
    left->set(r);
}

// ---- dates and datetimes ----

void date_result(Variant* left, int64_t days, bool subtract) {
    if (left->d.day == 0) return;  // the empty date stays empty
    left->d.day = subtract ? date_sub_days(left->d.day, days) : date_add_days(left->d.day, days);
}

// Datetimes move by whole seconds: whole days on the day number, the rest
// on the milliseconds, then normalised.
void datetime_result(Variant* left, int64_t seconds, bool subtract) {
    datetime_st t = left->t;
    if (t.day == 0) return;
    int64_t days = seconds / seconds_per_day;
    int64_t rest_ms = (seconds % seconds_per_day) * 1000;
    int64_t rest = rest_ms;
    if (subtract) {
        t.day = date_sub_days(t.day, days);
        rest = -rest_ms;
    } else {
        t.day = date_add_days(t.day, days);
    }
    // |rest| < one day, so the sum still fits the 32-bit field.
    t.milliseconds = static_cast<int32_t>(t.milliseconds + rest);
    datetime_normalize(&t);
    left->t = t;
}

int64_t seconds_of(double x) { return whole(std::round(x)); }

// Date and datetime arithmetic, with every range failure as 2034.
template <typename Fn>
void date_operation(Fn&& fn) {
    try {
        fn();
    } catch (std::overflow_error const&) {
        throw RuntimeError(error_invalid_date);
    }
}

bool null_absorbs(uint8_t type) {
    switch (type) {
    case type_null: case type_integer: case type_numeric: case type_money:
    case type_date: case type_datetime: case type_string:
        return true;
    default:
        return false;
    }
}

}  // namespace

int32_t date_add_days(int32_t day, int64_t n) { return checked_day(day_count(day) + n); }

int32_t date_sub_days(int32_t day, int64_t n) { return checked_day(day_count(day) - n); }

void datetime_normalize(datetime_st* t) {
    int64_t ms = t->milliseconds;
    int64_t carry = ms >= 0 ? ms / ms_per_day : -((-ms + ms_per_day - 1) / ms_per_day);
    t->day = date_add_days(t->day, carry);
    t->milliseconds = static_cast<int32_t>(ms - carry * ms_per_day);
}

void variant_add_general(Variant* left, Variant const* right) {
    TARVOKIT_TRACE();
    while (left->type == type_pointer && right->type != type_pointer) left = left->pointer_target();

    // .NULL. on either side gives .NULL. (left .NULL. stays as it is).
    if (left->type == type_null) {
        if (!null_absorbs(right->type)) mismatch();
        return;
    }
    if (right->type == type_null) {
        if (!null_absorbs(left->type)) mismatch();
        left->release(nullptr);
        left->set_null();
        return;
    }

    switch (pair(left->type, right->type)) {
    case pair(type_integer, type_integer):
        return integer_result(left, left->i.value, right->i.value, false);
    case pair(type_integer, type_numeric):
        return left->set(numeric_type_st{static_cast<double>(left->i.value) + right->n.value,
                                         right->n.decimals});
    case pair(type_numeric, type_integer):
        return left->set(numeric_type_st{left->n.value + static_cast<double>(right->i.value),
                                         left->n.decimals});
    case pair(type_numeric, type_numeric):
        return numeric_result(left, left->n, right->n, false);
    case pair(type_integer, type_money):
    case pair(type_money, type_integer):
    case pair(type_numeric, type_money):
    case pair(type_money, type_numeric):
    case pair(type_money, type_money):
        return money_result(left, right, false);
    case pair(type_date, type_integer):
        return date_operation([&] { date_result(left, right->i.value, false); });
    case pair(type_date, type_numeric):
        return date_operation([&] { date_result(left, whole(right->n.value), false); });
    case pair(type_datetime, type_integer):
        return date_operation([&] { datetime_result(left, right->i.value, false); });
    case pair(type_datetime, type_numeric):
        return date_operation([&] { datetime_result(left, seconds_of(right->n.value), false); });
    case pair(type_string, type_string):
        return add_strings(left, right);
    default:
        mismatch();
    }
}

void Variant::sub(Variant const* right) {
    TARVOKIT_TRACE();
    if (type == type_pointer) return pointer_target()->sub(right);

    switch (pair(type, right->type)) {
    case pair(type_integer, type_integer):
        return integer_result(this, i.value, right->i.value, true);
    case pair(type_integer, type_numeric):
        return set(numeric_type_st{static_cast<double>(i.value) - right->n.value,
                                   right->n.decimals});
    case pair(type_numeric, type_integer):
        return set(numeric_type_st{n.value - static_cast<double>(right->i.value), n.decimals});
    case pair(type_numeric, type_numeric):
        return numeric_result(this, n, right->n, true);
    case pair(type_integer, type_money):
    case pair(type_money, type_integer):
    case pair(type_numeric, type_money):
    case pair(type_money, type_numeric):
    case pair(type_money, type_money):
        return money_result(this, right, true);
    case pair(type_date, type_integer):
        return date_operation([&] { date_result(this, right->i.value, true); });
    case pair(type_date, type_numeric):
        return date_operation([&] { date_result(this, whole(right->n.value), true); });
    case pair(type_date, type_date): {
        int32_t a = d.day, b = right->d.day;
        return set(integer_type_st{a == 0 || b == 0 ? 0 : int64_t{a} - int64_t{b}});
    }
    case pair(type_datetime, type_integer):
        return date_operation([&] { datetime_result(this, right->i.value, true); });
    case pair(type_datetime, type_numeric):
        return date_operation([&] { datetime_result(this, seconds_of(right->n.value), true); });
    case pair(type_string, type_string):
        return subtract_strings(this, right);
    default:
        mismatch();
    }
}

}  // namespace tarvokit
