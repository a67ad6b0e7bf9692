// Numeric built-ins: rounding and integer parts, absolute value, MOD and
// roots, logarithms and trigonometry, bit operations on 64-bit integers,
// two financial formulas and the conversions between numeric and currency.
//
// Rounding, FLOOR, CEILING, SQRT and MOD are the value layer's arithmetic;
// the handlers add the null rule and the argument checks. The VM has brought
// every argument to its declared type before the call, but the readers below
// still accept any number, so a handler never misreads a payload.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "builtins/null_argument.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "values/arith_muldiv.h"
#include "values/numeric.h"

namespace tarvokit {
namespace {

double number_argument(VmStack* stack, size_t i) {
    return static_cast<double>(*Param(stack, i));
}

int64_t integer_argument(VmStack* stack, size_t i) { return VarGetInt64(Param(stack, i)); }

// A bit number or shift count: 0..63, tested as an unsigned value.
unsigned bit_number(VmStack* stack, size_t i) {
    auto n = static_cast<uint64_t>(integer_argument(stack, i));
    if (n > 63) throw RuntimeError(error_invalid_argument);
    return static_cast<unsigned>(n);
}

void set_double(Variant* result, double x) { result->set_float(x, decimals_unspecified); }

// Runs a value-layer operation on a copy of argument 1 and hands it over,
// so a failed operation leaves the result slot as it was.
template <typename Op>
void unary_in_place(VmStack* stack, uint64_t argc, Variant* result, Op op) {
    if (answer_null(stack, argc, result)) return;
    Variant value(*Param(stack, 1));
    op(value);
    result->assign_move(value, stack);
}

void math_function(VmStack* stack, uint64_t argc, Variant* result, double (*fn)(double)) {
    if (answer_null(stack, argc, result)) return;
    set_double(result, fn(number_argument(stack, 1)));
}

template <typename Combine>
void bitwise(VmStack* stack, uint64_t argc, Variant* result, Combine combine) {
    if (answer_null(stack, argc, result)) return;
    int64_t value = integer_argument(stack, 1);
    for (uint64_t i = 2; i <= argc; ++i) value = combine(value, integer_argument(stack, i));
    result->set_integer(value);
}

}  // namespace

// ROUND(value, decimals): a count that does not fit 32 bits is an overflow.
void round(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    int64_t n = integer_argument(stack, 2);
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        throw RuntimeError(error_numeric_overflow);
    Variant value(*Param(stack, 1));
    value.round(static_cast<uint64_t>(n));
    result->assign_move(value, stack);
}

// ABS(): the most negative integer has no integer opposite; it becomes the
// numeric 9223372036854775808 with 0 decimals, as 0 - x does.
void abs(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    Variant const* v = Param(stack, 1);
    switch (v->type) {
    case type_integer:
        if (v->i.value == std::numeric_limits<int64_t>::min())
            result->set_float(9223372036854775808.0, 0);
        else
            result->set_integer(v->i.value < 0 ? -v->i.value : v->i.value);
        return;
    case type_numeric: result->set_float(std::fabs(v->n.value), v->n.decimals); return;
    case type_money:
        if (v->y.hi < 0)
            v->val_negative(stack, result);
        else
            result->set(v->y);
        return;
    default: throw RuntimeError(error_invalid_argument);
    }
}

// INT(): the call has already truncated the argument to an integer.
void int_(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(integer_argument(stack, 1));
}

void floor(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    unary_in_place(stack, argc, result, [](Variant& v) { v.floor(); });
}

void ceiling(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    unary_in_place(stack, argc, result, [](Variant& v) { v.ceil(); });
}

void sqrt(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    unary_in_place(stack, argc, result, [](Variant& v) { v.sqrt(); });
}

// MOD(a, b): by zero the dividend comes back (a currency zero raises 1988),
// as the value layer's division and floor make it.
void mod(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    Variant value;
    variant_mod(stack, Param(stack, 1), Param(stack, 2), &value);
    result->assign_move(value, stack);
}

void log(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::log(x); });
}

void log10(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::log10(x); });
}

void exp(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::exp(x); });
}

void pi(VmStack*, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    set_double(result, 3.141592653589793);
}

void sin(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::sin(x); });
}

void cos(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::cos(x); });
}

void tan(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::tan(x); });
}

void asin(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::asin(x); });
}

void acos(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::acos(x); });
}

void atan(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    math_function(stack, argc, result, [](double x) { return std::atan(x); });
}

// ATN2(y, x): the angle of the point (x, y).
void atn2(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    set_double(result, std::atan2(number_argument(stack, 1), number_argument(stack, 2)));
}

void rtod(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    set_double(result, number_argument(stack, 1) * 57.29577951308232);
}

// DTOR() is not provided.
void dtor(VmStack*, uint64_t, Variant*) {
    TARVOKIT_TRACE();
    throw RuntimeError(error_feature_not_available);
}

void bitwise_and(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    bitwise(stack, argc, result, [](int64_t a, int64_t b) { return a & b; });
}

void bitwise_or(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    bitwise(stack, argc, result, [](int64_t a, int64_t b) { return a | b; });
}

void bitwise_xor(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    bitwise(stack, argc, result, [](int64_t a, int64_t b) { return a ^ b; });
}

void bitnot(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_integer(~integer_argument(stack, 1));
}

void bitclear(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    unsigned n = bit_number(stack, 2);
    result->set_integer(static_cast<int64_t>(static_cast<uint64_t>(integer_argument(stack, 1)) &
                                             ~(uint64_t{1} << n)));
}

void bitset(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    unsigned n = bit_number(stack, 2);
    result->set_integer(static_cast<int64_t>(static_cast<uint64_t>(integer_argument(stack, 1)) |
                                             (uint64_t{1} << n)));
}

void bittest(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    unsigned n = bit_number(stack, 2);
    result->set_bool((static_cast<uint64_t>(integer_argument(stack, 1)) >> n) & 1);
}

// BITLSHIFT shifts the unsigned bit pattern, so no shift overflows.
void bitlshift(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    unsigned n = bit_number(stack, 2);
    result->set_integer(
        static_cast<int64_t>(static_cast<uint64_t>(integer_argument(stack, 1)) << n));
}

// BITRSHIFT keeps the sign (an arithmetic shift).
void bitrshift(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    unsigned n = bit_number(stack, 2);
    result->set_integer(integer_argument(stack, 1) >> n);
}

// SCALE(): the declared decimals, -1 when unspecified.
void scale(VmStack* stack, uint64_t, Variant* result) {
    Variant const* v = Param(stack, 1);
    switch (v->type) {
    case type_numeric:
        result->set_integer(v->n.decimals == decimals_unspecified
                                ? int64_t{-1}
                                : static_cast<int64_t>(v->n.decimals));
        return;
    case type_money: result->set_integer(4); return;
    case type_integer: result->set_integer(0); return;
    default: throw RuntimeError(error_operand_type_mismatch);
    }
}

// FV(payment, rate, periods). At rate 0 the formula's limit, payment x
// periods, instead of a division by zero.
void _fv(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    double payment = number_argument(stack, 1);
    double rate = number_argument(stack, 2);
    auto periods = static_cast<double>(integer_argument(stack, 3));
    if (rate == 0) {
        set_double(result, payment * periods);
        return;
    }
    set_double(result, (std::pow(1 + rate, periods) - 1) * (payment / rate));
}

// PAYMENT(principal, rate, periods).
void payment(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    double principal = number_argument(stack, 1);
    double rate = number_argument(stack, 2);
    double periods = number_argument(stack, 3);
    if (rate == 0) {
        set_double(result, std::ceil(principal * 100) / periods / 100);
        return;
    }
    double growth = std::pow(1 + rate, periods);
    set_double(result, std::pow(1 + rate, periods - 1) * (rate * principal) * (1 + rate) /
                           (growth - 1));
}

// MTON(): currency to a numeric with 4 decimals.
void mton(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    result->set_float(number_argument(stack, 1), 4);
}

// NTOM(): numeric to currency, rounded to four decimals; 1988 outside the
// currency range.
void ntom(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (answer_null(stack, argc, result)) return;
    numeric_type_st n = static_cast<numeric_type_st>(*Param(stack, 1));
    money_type_st m;
    try {
        numeric_to_money(n, &m);
    } catch (std::overflow_error const&) {
        throw RuntimeError(error_currency_value_out_of_range);
    }
    if (!money_in_range(m)) throw RuntimeError(error_currency_value_out_of_range);
    result->set(m);
}

}  // namespace tarvokit
