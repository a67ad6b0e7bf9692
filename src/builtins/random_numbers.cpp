// RAND() and SRAND(): pseudo-random numbers from two process-wide Mersenne
// Twisters.
//
// RAND's generator restarts a reproducible sequence for each positive seed
// (and starts the sequence of seed 101 when never seeded); SRAND's generator
// is seeded once from the random source. Threads share both generators, so
// each draw and each reseeding holds the generator's mutex.
#include <time.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>

#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "values/operators.h"

namespace tarvokit {
namespace {

constexpr uint32_t first_rand_seed = 101;
constexpr double smallest_normal = 2.2250738585072014e-308;  // 2^-1022

struct Generator {
    std::mutex mutex;
    std::mt19937 engine;  // seeded 5489 until told otherwise
    bool seeded = false;
};

Generator rand_engine;
Generator srand_engine;

// A double in [0, 1) with 53 significant bits from two 32-bit outputs, the
// first the low half.
double uniform_draw(std::mt19937& engine) {
    uint64_t low = engine();
    uint64_t high = engine();
    uint64_t bits = low | (high << 32);
    return static_cast<double>(bits >> 11) * 0x1p-53;
}

// Seeds from values no program can predict: the kernel's random source, the
// calendar time, the monotonic clock and a stack address.
void seed_random_engine(std::mt19937& engine) {
    std::random_device device;
    double unit = (static_cast<double>(device()) + static_cast<double>(device()) * 0x1p32) * 0x1p-64;
    auto from_device = static_cast<uint64_t>(unit * 9999999999.0);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto nanoseconds = static_cast<uint64_t>(now.tv_sec) * 1000000000u +
                       static_cast<uint64_t>(now.tv_nsec);
    int local = 0;
    auto address = reinterpret_cast<uintptr_t>(&local);
    std::seed_seq sequence{static_cast<uint32_t>(from_device),
                           static_cast<uint32_t>(time(nullptr)),
                           static_cast<uint32_t>(nanoseconds), static_cast<uint32_t>(address)};
    engine.seed(sequence);
}

// 64-bit FNV-1a of the double's eight bytes, least significant first.
uint64_t fnv1a(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    uint64_t hash = 0xcbf29ce484222325u;
    for (int i = 0; i < 8; ++i) {
        hash ^= (bits >> (8 * i)) & 0xFF;
        hash *= 0x100000001b3u;
    }
    return hash;
}

}  // namespace

// RAND([seed]): a positive seed restarts its own sequence, a negative one
// reseeds from the random source, 0 or none continues.
void _rand(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(rand_engine.mutex);
    int sign = argc >= 1 ? cmp_double_with_tollerance(static_cast<double>(*Param(stack, 1)), 0) : 0;
    if (sign > 0) {
        rand_engine.engine.seed(
            static_cast<uint32_t>(fnv1a(static_cast<double>(*Param(stack, 1)))));
        rand_engine.seeded = true;
    } else if (sign < 0) {
        seed_random_engine(rand_engine.engine);
        rand_engine.seeded = true;
    } else if (!rand_engine.seeded) {
        rand_engine.engine.seed(first_rand_seed);
        rand_engine.seeded = true;
    }
    result->set_float(uniform_draw(rand_engine.engine) + smallest_normal, decimals_unspecified);
}

// SRAND(): the next draw of the generator seeded once from the random source.
void _srand(VmStack*, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(srand_engine.mutex);
    if (!srand_engine.seeded) {
        seed_random_engine(srand_engine.engine);
        srand_engine.seeded = true;
    }
    result->set_float(uniform_draw(srand_engine.engine) + smallest_normal, decimals_unspecified);
}

}  // namespace tarvokit
