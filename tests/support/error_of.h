// The language error number a call raises, 0 when it raises none.
#pragma once

#include "tarvokit/runtime_error.h"

namespace tarvokit::test {

template <typename Fn>
int error_of(Fn&& fn) {
    try {
        fn();
    } catch (RuntimeError const& e) {
        return e.number;
    }
    return 0;
}

}  // namespace tarvokit::test
