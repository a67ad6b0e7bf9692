// Writes the front-end benchmark's generated module to standard output, for
// the seed corpus of the front-end fuzzer (scripts/fuzz cuts it into pieces).
//   fuzz_seed_module [lines]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module_text.h"

int main(int argc, char** argv) {
    size_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000;
    std::string text = bench::generate_module(lines);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
