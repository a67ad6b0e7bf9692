// Where the parser's native stack ends on the calling thread.
#include "frontend/grammar/parse_limits.h"

#include <pthread.h>

#include <algorithm>

namespace tarvokit::grammar {
namespace {

// The stack's lowest address plus a reserve: a quarter of the stack, at
// least stack_reserve, at most 1 MB (a thread's stack may be small, 256 KB
// or less; the main thread's is usually 8 MB). A thread whose stack cannot be found gets a
// floor 1 MB below the current frame.
uintptr_t find_stack_floor() noexcept {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    bool found = pthread_getattr_np(pthread_self(), &attr) == 0;
    if (found) {
        found = pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr && size > 0;
        pthread_attr_destroy(&attr);
    }
    uintptr_t base = reinterpret_cast<uintptr_t>(low);
    if (!found || here < base || here - base > size) return here > (1u << 20) ? here - (1u << 20) : 1;
    uintptr_t reserve = std::clamp<uintptr_t>(size / 4, stack_reserve, uintptr_t{1} << 20);
    return base + reserve;
}

}  // namespace

uintptr_t stack_floor() noexcept {
    thread_local uintptr_t floor = find_stack_floor();
    return floor;
}

}  // namespace tarvokit::grammar
