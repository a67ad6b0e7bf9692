// Random bytes from the kernel.
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace tarvokit {

bool os_random_bytes(void* out, size_t n) noexcept {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        ssize_t r = ::getrandom(p, n, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A call may deliver fewer bytes than asked for, so the pointer and the remainder advance
        // by what came and the loop asks again.
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

}  // namespace tarvokit
