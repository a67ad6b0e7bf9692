// tempname: random names for temporary files.
//
// The characters come from the kernel's random source, not from the
// generator the language seeds with SRAND, so a program cannot make the
// names of another's temporary files predictable.
#include <cerrno>
#include <system_error>

#include "platform/random.h"
#include "services/whole_file.h"
#include "tarvokit/charset.h"

namespace tarvokit {

String tempname() {
    static char const symbols[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr unsigned count = sizeof symbols - 1;      // 62
    constexpr unsigned limit = 256 / count * count;     // 248: no bias
    String name(32, Charset::utf8);
    char* out = name.write();
    size_t filled = 0;
    while (filled < 32) {
        unsigned char bytes[64];
        if (!os_random_bytes(bytes, sizeof bytes))
            throw std::system_error(errno, std::generic_category(), "getrandom");
        for (unsigned char b : bytes)
            if (b < limit && filled < 32) out[filled++] = symbols[b % count];
    }
    return name;
}

}  // namespace tarvokit
