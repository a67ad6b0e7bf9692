// Calls of built-ins through the native argument window, and the late call
// by name with its argument conversion.
#include <cmath>
#include <cstring>

#include "tarvokit/trace.h"
#include "vm/interpreter.h"
#include "vm/late_call.h"
#include "vm/vm_state.h"

namespace tarvokit {
namespace {

// Runs built-in handlers inside a window over their stack arguments, and resolves calls whose
// target is known only by name at run time. A call by name asks the resolver for a target, then
// either executes a program function directly or checks and converts each argument before entering
// the native handler. Conversion happens in place, so the handler sees the converted values in the
// same slots.
enum ParamKind : int32_t {
    kind_any = 0,
    kind_logical = 1,
    kind_null = 4,
    kind_integer = 5,
    kind_numeric = 6,
    kind_money = 7,
    kind_date = 8,
    kind_datetime = 9,
    kind_string = 10,
    kind_object = 11,
    kind_reference = 12,
    kind_array = 13,
    kind_null_flag = 16,
};

// kind_any and kind_null end in the default; convert_native_argument deals with both before it
// asks here.
bool same_kind(uint8_t tag, int32_t kind) {
    switch (kind) {
    case kind_logical: return tag == type_false || tag == type_true;
    case kind_integer: return tag == type_integer;
    case kind_numeric: return tag == type_numeric;
    case kind_money: return tag == type_money;
    case kind_date: return tag == type_date;
    case kind_datetime: return tag == type_datetime;
    case kind_string: return tag == type_string;
    case kind_object: return tag == type_object;
    case kind_reference: return tag == type_pointer;
    case kind_array: return tag == type_array;
    default: return false;
    }
}

money_type_st money_of_count(int64_t count) {
    money_type_st m;
    // hi repeats the sign so the 96-bit value equals the 64-bit count: for -1 all three words have
    // every bit set.
    m.hi = count < 0 ? -1 : 0;
    m.mid = static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32);
    m.lo = static_cast<uint32_t>(count);
    return m;
}

int64_t count_of_money(money_type_st const& m) {
    return static_cast<int64_t>((static_cast<uint64_t>(m.mid) << 32) | m.lo);
}

// x truncated toward zero as int64, or `error` when it does not fit.
int64_t truncate_checked(double x, int error) {
    double t = std::trunc(x);
    // Written as a negated range test so that NaN fails it too. The upper bound is exclusive
    // because 2^63 is a double but not an int64_t.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) throw RuntimeError(error);
    return static_cast<int64_t>(t);
}

}  // namespace

void call_native(VmStack* stack, native_function fn, size_t argc, Memvar* result_slot) {
    NativeWindowScope window(stack, result_slot, argc);
    fn(stack, argc, &result_slot->value);
}

void call_native_void(VmStack* stack, native_statement fn, size_t argc) {
    // esp + argc is the slot just above the first argument, the place where call_native has its
    // result slot.
    NativeWindowScope window(stack, stack->esp + argc, argc);
    fn(stack, argc);
}

void convert_native_argument(Variant* v, int32_t kind) {
    // The null flag is a bit added to the kind: 21 is kind_integer plus the flag, and accepts an
    // integer or null.
    int32_t k = kind & ~kind_null_flag;
    if (k == kind_any) return;
    uint8_t t = v->type;
    if (t == type_null) {
        if (k == kind_null || (kind & kind_null_flag)) return;
        throw RuntimeError(error_invalid_argument);
    }
    if (same_kind(t, k)) return;
    switch (k) {
    case kind_integer:
        if (t == type_numeric) {
            v->set_integer(truncate_checked(v->n.value, error_invalid_argument));
            return;
        }
        if (t == type_money) {
            // Money is counted in ten-thousandths, and the division truncates: a count of 129999
            // (12.9999) gives 12.
            v->set_integer(count_of_money(v->y) / 10000);
            return;
        }
        break;
    case kind_numeric:
        if (t == type_integer) {
            v->set_float(static_cast<double>(v->i.value), 0);
            return;
        }
        if (t == type_money) {
            v->set_float(static_cast<double>(count_of_money(v->y)) / 10000.0, 4);
            return;
        }
        break;
    case kind_money:
        if (t == type_integer) {
            int64_t count;
            // The scaling by 10000 is checked, so a large integer raises an error where it would
            // otherwise wrap.
            if (__builtin_mul_overflow(v->i.value, int64_t{10000}, &count))
                throw RuntimeError(error_currency_value_out_of_range);
            v->set(money_of_count(count));
            return;
        }
        if (t == type_numeric) {
            // Digits past the fourth decimal are cut, not rounded: 1.23456 scales to 12345.6 and
            // is stored as 12345.
            v->set(money_of_count(truncate_checked(v->n.value * 10000.0, error_currency_value_out_of_range)));
            return;
        }
        break;
    case kind_date:
        if (t == type_datetime) {
            v->set(date_st{v->t.day});
            return;
        }
        break;
    case kind_datetime:
        if (t == type_date) {
            v->set(datetime_st{v->d.day, 0});
            return;
        }
        break;
    default:
        break;
    }
    // Reached by each pair of types without a conversion above; a string, for instance, is
    // accepted only where a string, or any value, is wanted.
    throw RuntimeError(error_invalid_argument);
}

void call_native_checked(VmStack* stack, late_call_target_st const& target, size_t argc,
                         Memvar* result_slot) {
    TARVOKIT_TRACE();
    for (size_t i = 0; i < argc; ++i) {
        late_call_param_st const* p;
        if (i < target.param_count) p = &target.params[i];
        else if (target.repeats) p = &target.repeated;
        else throw RuntimeError(error_must_specify_additional_parameters);
        // Arguments lie downward from the result slot: argument 0 at result_slot[-1], argument 1
        // at result_slot[-2].
        Variant* arg = &result_slot[-static_cast<ptrdiff_t>(i) - 1].value;
        if (p->by_reference) {
            if (arg->type != type_pointer) throw RuntimeError(error_invalid_argument);
            // Converts the variable behind the pointer, so the caller's variable keeps the new
            // type after the call.
            convert_native_argument(arg->p.target, p->type);
        } else {
            convert_native_argument(arg, p->type);
        }
    }
    if (argc < target.required) throw RuntimeError(error_invalid_argument);
    call_native(stack, target.handler, argc, result_slot);
}

void call_by_name(VmStack* stack, uint32_t symbol, size_t argc, Memvar* result_slot) {
    TARVOKIT_TRACE();
    String name = vm_symbol_name(stack, symbol);
    late_call_target_st target;
    LateCallResolver* resolver = stack->vm != nullptr ? stack->vm->late_calls : nullptr;
    // A stack without a VM or without a resolver raises the same error as a name that is not
    // found.
    if (resolver == nullptr || !resolver->resolve(stack, name, &target))
        throw RuntimeError(error_file_does_not_exist, name);
    // Program functions skip the parameter table; only native targets go through
    // call_native_checked.
    if (target.function != nullptr) {
        target.function->exec(stack, argc, false, &result_slot->value);
        return;
    }
    call_native_checked(stack, target, argc, result_slot);
}

}  // namespace tarvokit
