// A libFuzzer target: FUZZ_HARNESS names the entry (entries.h) it drives.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entries/entries.h"

namespace {

void (*const run)(uint8_t const*, size_t) = [] {
    for (auto const& e : tarvokit::fuzz::entries)
        if (std::strcmp(e.name, FUZZ_HARNESS) == 0) return e.run;
    return static_cast<void (*)(uint8_t const*, size_t)>(nullptr);
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    run(data, size);
    return 0;
}
