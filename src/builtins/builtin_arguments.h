// Argument readers shared by the text and value built-ins. The call has
// already brought each argument to its declared type; these readers check
// it once more, so a handler called with a value of another kind raises the
// error the call would have raised (11 for a missing text, 107 for a number
// of the wrong kind) instead of reading a payload it does not hold.
#pragma once

#include <cstdint>

#include "builtins/null_argument.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {

// Argument i (from 1), a reference followed to the value it names.
inline Variant const* argument(VmStack* stack, uint64_t i) {
    Variant const* v = Param(stack, i);
    return v->type == type_pointer ? v->pointer_target() : v;
}

// The text of argument i; 11 when it holds no text.
inline String const& text_argument(VmStack* stack, uint64_t i) {
    Variant const* v = argument(stack, i);
    if (v->type != type_string) throw RuntimeError(error_invalid_argument);
    return v->string();
}

// The whole number of argument i (numerics truncated, currency divided);
// 107 when it holds no number.
inline int64_t count_argument(VmStack* stack, uint64_t i) {
    return static_cast<integer_type_st>(*argument(stack, i)).value;
}

}  // namespace tarvokit
