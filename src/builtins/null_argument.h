// The null test of built-in arguments: .NULL., or an object reference
// whose object no longer exists; and the rule of the built-ins that answer
// .NULL. when any argument is null.
#pragma once

#include <cstdint>

#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {

inline bool is_null_argument(Variant const* v) {
    if (v->type == type_pointer)
        v = v->pointer_target();
    if (v->type == type_null)
        return true;
    return v->type == type_object && (!v->o.control || v->o.control->strong.load() == 0);
}

// Whether any of the first n arguments is null.
inline bool any_null_argument(VmStack* stack, uint64_t n) {
    for (uint64_t i = 1; i <= n; ++i)
        if (is_null_argument(Param(stack, i))) return true;
    return false;
}

// True, with the result set to .NULL., when any of the first n arguments is
// null: the built-in has nothing more to do.
inline bool answer_null(VmStack* stack, uint64_t n, Variant* result) {
    if (!any_null_argument(stack, n)) return false;
    result->set_null();
    return true;
}

}  // namespace tarvokit
