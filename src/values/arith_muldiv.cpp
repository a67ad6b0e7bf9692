// Multiplication, division, power and MOD of numbers, and the unary numeric
// operations (negation, SQRT, FLOOR, CEILING).
//
// Only integers (I), numerics (N) and currency (Y) take part; each binary
// operation is a 3 x 3 table of the pairs. Integer products that overflow
// become numerics; integral numeric quotients become integers; currency is
// exact: products and quotients are formed in wide integers, rounded half
// away from zero, and every currency result is checked against the
// currency range (1988), so that no operation stores a count beyond it.
#include "values/arith_muldiv.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "tarvokit/wide_integer.h"
#include "values/operators.h"
#include "values/numeric.h"
#include "values/wide_native.h"

namespace tarvokit {
namespace {

constexpr int64_t unit = 10'000;  // currency counts per whole unit
constexpr double two_to_63 = 9223372036854775808.0;

bool is_number_tag(uint8_t tag) {
    return tag == type_integer || tag == type_numeric || tag == type_money;
}

// ---- results (number tags own nothing, so nothing needs releasing) ----

void become_integer(Variant& v, int64_t x) {
    v.type = type_integer;
    v.i = integer_type_st{x};
}

void become_numeric(Variant& v, double x, uint64_t decimals) {
    v.type = type_numeric;
    v.n = numeric_type_st{x, decimals};
}

void become_money(Variant& v, wide96 count) {
    if (!money_in_range(count)) throw RuntimeError(error_currency_value_out_of_range);
    v.type = type_money;
    v.y = count;
}

bool fits_integer(double whole) { return whole >= -two_to_63 && whole < two_to_63; }

// An integer when q is within tolerance of its value rounded half away from
// zero and that value fits 64 bits; otherwise a numeric, decimals unspecified.
void become_integral_or_numeric(Variant& v, double q) {
    double r = std::round(q);
    if (cmp_double_with_tollerance(q, r) == 0 && fits_integer(r))
        become_integer(v, static_cast<int64_t>(r));
    else
        become_numeric(v, q, decimals_unspecified);
}

// The whole number FLOOR or CEILING arrived at. Beyond 64 bits a finite
// value stays a numeric with 0 decimals; an infinity becomes the integer
// limit of its sign and NaN becomes 0, so that MOD by zero (an infinite
// quotient times zero) gives back the dividend.
void become_whole(Variant& v, double whole) {
    if (std::isnan(whole))
        become_integer(v, 0);
    else if (std::isinf(whole))
        become_integer(v, whole > 0 ? std::numeric_limits<int64_t>::max()
                                    : std::numeric_limits<int64_t>::min());
    else if (fits_integer(whole))
        become_integer(v, static_cast<int64_t>(whole));
    else
        become_numeric(v, whole, 0);
}

double double_of(Variant const& v) {
    switch (v.type) {
    case type_integer: return static_cast<double>(v.i.value);
    case type_numeric: return v.n.value;
    default: return wide96_to_double(v.y) / static_cast<double>(unit);
    }
}

// ---- currency steps: a failed range check is 1988 ----

template <typename Step>
auto exactly(Step step) {
    try {
        return step();
    } catch (std::overflow_error const&) {
        throw RuntimeError(error_currency_value_out_of_range);
    }
}

wide96 money_of(numeric_type_st const& n) {
    return exactly([&] {
        money_type_st m;
        numeric_to_money(n, &m);
        return m;
    });
}

int64_t count_of(money_type_st const& m) {
    return exactly([&] { return wide96_to_int64(m); });
}

wide96 times(wide96 x, int64_t k) {
    return exactly([&] { return wide96_multiply_int64(x, k); });
}

// x / d rounded half away from zero; a zero divisor is 1988.
wide96 divided(wide96 x, wide96 d) {
    if (!wide96_is_nonzero(d)) throw RuntimeError(error_currency_value_out_of_range);
    return exactly([&] { return wide96_divide_rounded(x, d); });
}

wide96 per_unit(wide96 x) { return divided(x, wide96_from_int64(unit)); }

// ---- multiplication ----

void mul_II(Variant& l, Variant const& r) {
    int64_t product;
    if (__builtin_mul_overflow(l.i.value, r.i.value, &product))
        become_numeric(l, static_cast<double>(l.i.value) * static_cast<double>(r.i.value), 0);
    else
        become_integer(l, product);
}
void mul_IN(Variant& l, Variant const& r) {
    become_numeric(l, static_cast<double>(l.i.value) * r.n.value, r.n.decimals);
}
void mul_NI(Variant& l, Variant const& r) {
    become_numeric(l, l.n.value * static_cast<double>(r.i.value), l.n.decimals);
}
void mul_NN(Variant& l, Variant const& r) {
    uint64_t a = l.n.decimals, b = r.n.decimals;
    uint64_t decimals = (a < 16 && b < 16 && a + b < 16) ? a + b : decimals_unspecified;
    become_numeric(l, l.n.value * r.n.value, decimals);
}
void mul_IY(Variant& l, Variant const& r) { become_money(l, times(r.y, l.i.value)); }
void mul_YI(Variant& l, Variant const& r) { become_money(l, times(l.y, r.i.value)); }
void mul_NY(Variant& l, Variant const& r) {
    become_money(l, per_unit(times(money_of(l.n), count_of(r.y))));
}
void mul_YN(Variant& l, Variant const& r) {
    become_money(l, per_unit(times(money_of(r.n), count_of(l.y))));
}
void mul_YY(Variant& l, Variant const& r) { become_money(l, per_unit(times(l.y, count_of(r.y)))); }

// ---- division ----

void div_II(Variant& l, Variant const& r) {
    int64_t a = l.i.value, b = r.i.value;
    bool exact = b != 0 && !(a == std::numeric_limits<int64_t>::min() && b == -1) && a % b == 0;
    if (exact)
        become_integer(l, a / b);
    else
        become_numeric(l, static_cast<double>(a) / static_cast<double>(b), decimals_unspecified);
}
void div_numeric(Variant& l, Variant const& r) {
    become_integral_or_numeric(l, double_of(l) / double_of(r));
}
void div_IY(Variant& l, Variant const& r) {
    become_money(l, divided(times(wide96_from_int64(l.i.value), 100'000'000), r.y));
}
void div_NY(Variant& l, Variant const& r) {
    become_money(l, divided(times(money_of(l.n), unit), r.y));
}
void div_YI(Variant& l, Variant const& r) {
    become_money(l, divided(l.y, wide96_from_int64(r.i.value)));
}
void div_YN(Variant& l, Variant const& r) {
    become_money(l, divided(times(l.y, unit), money_of(r.n)));
}
void div_YY(Variant& l, Variant const& r) { become_money(l, divided(times(l.y, unit), r.y)); }

// ---- power ----

void power(Variant& l, Variant const& r) {
    double x = std::pow(double_of(l), double_of(r));
    if (std::isnan(x)) throw RuntimeError(error_power_domain);
    become_numeric(l, x, decimals_unspecified);
}

using binary_fn = void (*)(Variant& left, Variant const& right);

// Indexed by [left tag - 3][right tag - 3]: I, N, Y.
constexpr binary_fn mul_table[3][3] = {
    {mul_II, mul_IN, mul_IY},
    {mul_NI, mul_NN, mul_NY},
    {mul_YI, mul_YN, mul_YY},
};
constexpr binary_fn div_table[3][3] = {
    {div_II, div_numeric, div_IY},
    {div_numeric, div_numeric, div_NY},
    {div_YI, div_YN, div_YY},
};
constexpr binary_fn pow_table[3][3] = {
    {power, power, power},
    {power, power, power},
    {power, power, power},
};

void apply(binary_fn const (&table)[3][3], Variant& left, Variant const& right) {
    if (!is_number_tag(left.type) || !is_number_tag(right.type)) throw RuntimeError(error_invalid_argument);
    table[left.type - type_integer][right.type - type_integer](left, right);
}

// FLOOR and CEILING of a currency count: whole units, down or up.
wide96 whole_units(wide96 count, bool up) {
    int64_t c = count_of(count);
    int64_t truncated = c / unit * unit;
    wide96 result = wide96_from_int64(truncated);
    if (c != truncated && (c > 0) == up)
        result = exactly([&] { return wide96_add(result, wide96_from_int64(up ? unit : -unit)); });
    return result;
}

// The numeric FLOOR rounds to the value's own decimals first.
double floor_source(numeric_type_st n) {
    if (n.decimals == decimals_unspecified || n.decimals > 308) return n.value;
    int32_t d = static_cast<int32_t>(n.decimals);
    n.numeric_round_scaled(d);
    return n.value / power_of_ten(d);
}

}  // namespace

void Variant::mul(Variant const* right) {
    TARVOKIT_TRACE();
    apply(mul_table, *this, *right);
}

void Variant::div(Variant const* right) {
    TARVOKIT_TRACE();
    apply(div_table, *this, *right);
}

void Variant::pow(Variant const* right) {
    TARVOKIT_TRACE();
    apply(pow_table, *this, *right);
}

void Variant::val_negative(VmStack*, Variant* out) const {
    TARVOKIT_TRACE();
    switch (type) {
    case type_integer:  // -(-2^63) stays -2^63
        become_integer(*out, static_cast<int64_t>(0 - static_cast<uint64_t>(i.value)));
        break;
    case type_numeric: become_numeric(*out, -n.value, n.decimals); break;
    case type_money: become_money(*out, wide96_negate(y)); break;
    default: throw RuntimeError(error_invalid_argument);
    }
}

void Variant::sqrt() {
    TARVOKIT_TRACE();
    if (type == type_pointer) {
        Variant const* target = pointer_target();
        if (!is_number_tag(target->type)) throw RuntimeError(error_invalid_argument);
        Variant value;
        std::memcpy(static_cast<void*>(&value), static_cast<void const*>(target), sizeof value);
        release(nullptr);  // the reference itself; a number owns nothing
        std::memcpy(static_cast<void*>(this), static_cast<void const*>(&value), sizeof value);
        value.type = type_false;
    }
    switch (type) {
    case type_integer:
        if (i.value < 0) throw RuntimeError(error_sqrt_negative);
        become_integral_or_numeric(*this, std::sqrt(static_cast<double>(i.value)));
        break;
    case type_numeric:
        if (n.value < 0) throw RuntimeError(error_sqrt_negative);
        become_numeric(*this, std::sqrt(n.value), decimals_unspecified);
        break;
    case type_money:
        if (y.hi < 0) throw RuntimeError(error_sqrt_negative);
        become_numeric(*this, std::sqrt(double_of(*this)), decimals_unspecified);
        break;
    default: throw RuntimeError(error_invalid_argument);
    }
}

void Variant::floor() {
    TARVOKIT_TRACE();
    switch (type) {
    case type_integer: break;
    case type_numeric: become_whole(*this, std::floor(floor_source(n))); break;
    case type_money: become_money(*this, whole_units(y, false)); break;
    default: throw RuntimeError(error_operand_type_mismatch);
    }
}

void Variant::ceil() {
    TARVOKIT_TRACE();
    switch (type) {
    case type_integer: break;
    case type_numeric: become_whole(*this, std::ceil(n.value)); break;
    case type_money: become_money(*this, whole_units(y, true)); break;
    default: throw RuntimeError(error_operand_type_mismatch);
    }
}

namespace {

// A temporary of variant_mod, released with the stack when it goes.
struct Temporary {
    Temporary(Variant const& v, VmStack* s) : value(v), stack(s) {}
    ~Temporary() { value.release(stack); }
    Variant value;
    VmStack* stack;
};

// a - FLOOR(a / b) x b for whole counts, b not 0: the truncated remainder
// moved onto b's side of zero. |r| < |b|, so nothing overflows.
template <typename Int>
Int floored_remainder(Int a, Int b) {
    if (b == -1) return 0;  // also keeps the minimum / -1 from trapping
    Int r = a % b;
    if (r != 0 && (r < 0) != (b < 0)) r += b;
    return r;
}

// Currency counts (1/10,000 units) of an integer or currency operand.
wide::i128 counts_of(Variant const& v) {
    return v.type == type_money ? wide::from96(v.y) : wide::i128{v.i.value} * unit;
}

}  // namespace

// Integers, and currency with currency or integers, take an exact path in
// whole numbers: going through doubles would lose digits past 2^53. A zero
// divisor and the other pairs keep the general path.
void variant_mod(VmStack* stack, Variant const* a, Variant const* b, Variant* result) {
    TARVOKIT_TRACE();
    if (a->type == type_integer && b->type == type_integer && b->i.value != 0) {
        result->set(integer_type_st{floored_remainder(a->i.value, b->i.value)});
        return;
    }
    bool exact_money = (a->type == type_money || b->type == type_money) &&
                       (a->type == type_money || a->type == type_integer) &&
                       (b->type == type_money || b->type == type_integer);
    if (exact_money) {
        wide::i128 divisor = counts_of(*b);
        if (divisor != 0) {
            result->set(wide::to96(floored_remainder(counts_of(*a), divisor)));
            return;
        }
    }
    Temporary q(*a, stack);
    q.value.div(b);
    q.value.floor();
    Temporary product(*b, stack);
    product.value.mul(&q.value);
    Temporary r(*a, stack);
    r.value.sub(&product.value);
    r.value.copy(result);
}

}  // namespace tarvokit
