// The null test of built-in arguments: .NULL., or an object reference
// whose object no longer exists.
#pragma once

#include "tarvokit/variant.h"

namespace tarvokit {

inline bool is_null_argument(Variant const* v) {
    if (v->type == type_pointer)
        v = v->pointer_target();
    if (v->type == type_null)
        return true;
    return v->type == type_object && (!v->o.control || v->o.control->strong.load() == 0);
}

}  // namespace tarvokit
