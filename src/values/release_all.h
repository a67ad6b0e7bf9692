// Releasing values that must all go even when one release fails (an object
// whose DESTROY raises): each is released, and the first failure travels on
// once the last is done.
#pragma once

#include <cstddef>
#include <exception>

#include "tarvokit/variant.h"

namespace tarvokit {

class VmStack;

// Runs `step`; what it throws is kept in `failure` when that holds nothing
// yet, so that the steps after it still run and the first failure travels
// on once they are done.
template <class Step>
[[gnu::always_inline]] inline void keep_first_failure(std::exception_ptr& failure, Step&& step) {
    try {
        step();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
}

inline void release_all(VmStack* stack, Variant* first, size_t count) {
    std::exception_ptr failure;
    for (size_t i = 0; i < count; ++i) keep_first_failure(failure, [&] { first[i].release(stack); });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvokit
