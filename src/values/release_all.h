// Releasing a run of values that must all go even when one release fails
// (an object whose DESTROY raises): each is released, and the first failure
// travels on once the last is done.
#pragma once

#include <cstddef>
#include <exception>

#include "tarvokit/variant.h"

namespace tarvokit {

class VmStack;

inline void release_all(VmStack* stack, Variant* first, size_t count) {
    std::exception_ptr failure;
    for (size_t i = 0; i < count; ++i) {
        try {
            first[i].release(stack);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvokit
