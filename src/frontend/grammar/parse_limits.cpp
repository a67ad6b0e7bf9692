// Where the parser's native stack ends on the calling thread.
#include "frontend/grammar/parse_limits.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tarvokit::grammar {
namespace {

// The main thread's stack, found without pthread_getattr_np (which reads
// /proc/self/maps for it, the costliest step of a small program's start):
// at exec the kernel copies the program's file name to the very top of the
// stack, so the top is the page boundary just above that name, and the
// stack may grow down to the top less the stack limit. Only for a bounded
// limit of at most 64 MB, which the kernel keeps clear of other mappings,
// and only when `here` lies within that range; false otherwise (another
// thread's stack, an unlimited stack).
bool main_stack_bounds(uintptr_t here, uintptr_t* low, size_t* size) noexcept {
    unsigned long name = getauxval(AT_EXECFN);
    rlimit limit{};
    if (name == 0 || getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > (rlim_t{64} << 20))
        return false;
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t name_end = name + std::strlen(reinterpret_cast<char const*>(name)) + 1;
    uintptr_t top = (name_end + page - 1) & ~(page - 1);
    uintptr_t length = static_cast<uintptr_t>(limit.rlim_cur) & ~(page - 1);
    if (length == 0 || top < length || here >= top || here < top - length)
        return false;
    *low = top - length;
    *size = length;
    return true;
}

// The stack's bounds as the thread library knows them.
bool thread_stack_bounds(uintptr_t* low, size_t* size) noexcept {
    pthread_attr_t attr;
    void* address = nullptr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    bool found = pthread_attr_getstack(&attr, &address, size) == 0 && address != nullptr && *size > 0;
    pthread_attr_destroy(&attr);
    *low = reinterpret_cast<uintptr_t>(address);
    return found;
}

// The stack's lowest address plus a reserve: a quarter of the stack, at
// least stack_reserve, at most 1 MB (a thread's stack may be small, 256 KB
// or less; the main thread's is usually 8 MB). A thread whose stack cannot be found gets a
// floor 1 MB below the current frame.
uintptr_t find_stack_floor() noexcept {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t base = 0;
    size_t size = 0;
    bool found = main_stack_bounds(here, &base, &size) || thread_stack_bounds(&base, &size);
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
