// The late call by name (CALL_BY_NAME): what the libraries and the modules
// of SET PROCEDURE answer for a name, and the conversion of arguments to a
// native function's declared parameter kinds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codegen/program.h"

namespace tarvokit {

struct Memvar;

// A declared parameter: kind 0 any, 1 logical, 4 null, 5 integer, 6
// numeric, 7 currency, 8 date, 9 datetime, 10 character, 11 object, 12
// reference, 13 array; plus 16 when .NULL. is accepted.
struct late_call_param_st {
    int32_t type;
    bool by_reference;
};

// What a name resolves to: a native function with its parameters, or a
// user function.
struct late_call_target_st {
    native_function handler = nullptr;
    late_call_param_st const* params = nullptr;
    size_t param_count = 0;
    size_t required = 0;  // parameters before the optional ones
    bool repeats = false;
    late_call_param_st repeated{};
    Function const* function = nullptr;
};

// Looks a name up in the active libraries, then in the modules of SET
// PROCEDURE; installed by the runtime. Without it every late call fails.
using late_call_resolver = bool (*)(VmStack* stack, String const& name, late_call_target_st* out);
extern late_call_resolver vm_late_call_resolver;

// Converts the value in place to the declared kind (11 when it cannot be,
// 1988 when currency cannot hold it).
void convert_native_argument(Variant* value, int32_t kind);

// Checks and converts the argc arguments below the result slot against the
// target's parameters (94 too many, 11 missing or wrong), then calls it.
void call_native_checked(VmStack* stack, late_call_target_st const& target, size_t argc,
                         Memvar* result_slot);

}  // namespace tarvokit
