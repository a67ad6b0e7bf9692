// The widest single store this processor has (platform/store_once.h).
#include "platform/store_once.h"

namespace tarvokit {

size_t store_once_widest() noexcept {
    // The library's check covers the system's side too: AVX registers
    // the kernel does not save are reported absent.
    static size_t const widest = __builtin_cpu_supports("avx") ? 32 : 16;
    return widest;
}

}  // namespace tarvokit
