// The consistency check of the fuzzing entries: an abort the fuzzer reports.
#include <cstdio>
#include <cstdlib>

#include "entries.h"

namespace tarvokit::fuzz {

void fuzz_check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace tarvokit::fuzz
