// The rule for the pointer arguments of the exported functions: a pointer a
// function reads or writes through must point somewhere. A null one is the
// caller's mistake and raises 11 ("Function argument value, type or count is
// invalid.") before anything reads through it, as the language raises 11 for
// an argument it cannot use. A run of items with its length may be null
// when it is empty: there is nothing to read or write through it.
#pragma once

#include <cstddef>

#include "tarvokit/error_numbers.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

template <typename T>
T* required(T* pointer) {
    if (pointer == nullptr) throw RuntimeError(error_invalid_argument);
    return pointer;
}

template <typename T>
T* required_run(T* pointer, size_t length) {
    if (pointer == nullptr && length != 0) throw RuntimeError(error_invalid_argument);
    return pointer;
}

}  // namespace tarvokit
