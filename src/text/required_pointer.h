// The rule for the pointer arguments of the exported functions: a pointer a
// function reads or writes through must point somewhere. A null one is the
// caller's mistake and raises 11 ("Function argument value, type or count is
// invalid.") before anything reads through it, as the language raises 11 for
// an argument it cannot use.
#pragma once

#include "tarvokit/error_numbers.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

template <typename T>
T* required(T* pointer) {
    if (pointer == nullptr) throw RuntimeError(error_invalid_argument);
    return pointer;
}

}  // namespace tarvokit
