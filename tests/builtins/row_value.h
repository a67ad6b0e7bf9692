// Calls a function row of the built-in library like builtin_rows.h does,
// but hands back the result value itself (for its type, decimals or
// elements), and builds arguments of the kinds builtin_rows.h lacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/builtin_rows.h"
#include "values/date.h"

namespace tarvokit::test {

inline Arg Num(double v, uint64_t decimals) {
    return [=](Variant& x) { x.set(numeric_type_st{v, decimals}); };
}
// Currency from its count of ten-thousandths.
inline Arg Money(int64_t count) {
    return [=](Variant& x) {
        x.set(money_type_st{count < 0 ? -1 : 0, static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32),
                            static_cast<uint32_t>(count)});
    };
}
inline Arg Date(int y, unsigned m, unsigned d) {
    return [=](Variant& x) {
        date_st v{0};
        serial_julian_date(y, m, d, &v);
        x.set(v);
    };
}
inline Arg EmptyDate() { return [](Variant& x) { x.set(date_st{0}); }; }
inline Arg DateTime(int y, unsigned m, unsigned d, unsigned h, unsigned mi, unsigned s) {
    return [=](Variant& x) {
        datetime_st v{0, 0};
        serial_julian_date(y, m, d, h, mi, s, &v);
        x.set(v);
    };
}
inline Arg EmptyDateTime() { return [](Variant& x) { x.set(datetime_st{0, 0}); }; }
inline Arg Value(Variant const* v) { return [=](Variant& x) { x.set_variant(v); }; }

// Runs a function row; the error number (0 for none), the result into out
// (which must be cleared) when there was none.
inline int call_row_value(Runtime* rt, VmStack* stack, char const* name,
                          std::vector<Arg> const& args, Variant* out) {
    library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
    EXPECT_NE(f, nullptr) << name;
    Memvar* result = --stack->esp;
    push_args(stack, args);
    int error = 0;
    try {
        call_native(stack, f->handler, args.size(), result);
        out->set_variant(&result->value);
    } catch (RuntimeError const& e) {
        error = e.number;
    }
    pop_arguments(stack, args.size() + 1);
    return error;
}

}  // namespace tarvokit::test
