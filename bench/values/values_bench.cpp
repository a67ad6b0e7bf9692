// Value-layer benchmark: the cost of the operations the virtual machine
// calls once per operation, each beside its plain C++ equivalent.
//
// Every line runs 10^7 operations (best of five runs) and prints the
// nanoseconds per operation of the engine's form and of the plain form,
// and their ratio. The integer operations run on operands in memory, where
// a VM slot keeps them; the addition is also timed as one chain of adds
// into the same slot. Built twice: bench_values links the static engine and
// measures everything; bench_values_shared links the shared library and
// measures what a host reaches through it (TARVOKIT_TRACE, variant_cmp,
// string copies).
//
//   bench_values [--ops N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#ifndef TARVOKIT_BENCH_SHARED
#include "values/operators.h"
#endif

using namespace tarvokit;

namespace {

long ops = 10'000'000;
constexpr long slot_pairs = 64;

// Keeps a value (and everything it points at) alive in the compiler's eyes.
template <typename T>
inline void keep(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// Makes the compiler hold a value in memory and read it again afterwards.
template <typename T>
inline void in_memory(T& value) {
    asm volatile("" : "+m"(value) : : "memory");
}

template <typename Fn>
double ns_per_op(Fn&& body) {
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        for (long k = 0; k < ops; ++k) body(k);
        std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(ops));
    }
    return best;
}

void report(char const* what, double engine, char const* plain_what, double plain,
            char const* target) {
    std::printf("%-44s %8.2f ns   %-30s %8.2f ns   x%6.1f   %s\n", what, engine, plain_what,
                plain, engine / (plain > 0 ? plain : 1e-9), target);
}

// The argument is kept in a register only, so that neither function is
// made to write memory besides what the guard itself writes.
__attribute__((noinline, aligned(64))) void traced_function(long k) {
    TARVOKIT_TRACE();
    asm volatile("" : : "r"(k));
}

__attribute__((noinline, aligned(64))) void plain_function(long k) { asm volatile("" : : "r"(k)); }

// Both functions are timed from this one loop, so that where the compiler
// places a loop cannot make one of them look cheaper than the other.
__attribute__((noinline)) double time_calls(void (*function)(long)) {
    return ns_per_op([function](long k) { function(k); });
}

Variant string_value(char const* utf8) {
    Variant v;
    v.set_string(String::fromBytes(utf8, Charset::utf8));
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--ops") == 0) ops = std::atol(argv[i + 1]);

    std::printf("%ld operations per line, best of 5 runs\n\n", ops);

    // TARVOKIT_TRACE() alone: a call with the guard against the same call
    // without it.
    double trace = time_calls(traced_function);
    double bare = time_calls(plain_function);
    std::printf("%-44s %8.2f ns   (%.2f ns with the call, %.2f without)   target < 1.5 ns\n",
                "TARVOKIT_TRACE() alone", trace - bare, trace, bare);

#ifndef TARVOKIT_BENCH_SHARED
    // Checked int64 addition. A VM operation reads two slots and writes
    // one; only a loop that adds into the same slot makes each add wait for
    // the one before. So the operation is measured on 64 independent pairs
    // of slots against 64 pairs of int64 in memory, then as one chain.
    {
        Variant lhs[slot_pairs], rhs[slot_pairs];
        int64_t plain_lhs[slot_pairs], plain_rhs[slot_pairs];
        for (long i = 0; i < slot_pairs; ++i) {
            lhs[i].set_integer(int64_t{i});
            rhs[i].set_integer(int64_t{3});
            plain_lhs[i] = i;
            plain_rhs[i] = 3;
        }
        double engine = ns_per_op([&](long k) {
            Variant& left = lhs[k % slot_pairs];
            inline_variant_add(&left, &rhs[k % slot_pairs]);
            in_memory(left);
        });
        double plain = ns_per_op([&](long k) {
            int64_t& left = plain_lhs[k % slot_pairs];
            if (__builtin_add_overflow(left, plain_rhs[k % slot_pairs], &left)) std::abort();
            in_memory(left);
        });
        report("inline_variant_add I + I", engine, "checked int64 add, in memory", plain,
               "target < 3x");
    }
    {
        Variant a, b;
        a.set_integer(int64_t{1});
        b.set_integer(int64_t{3});
        double engine = ns_per_op([&](long) {
            inline_variant_add(&a, &b);
            keep(a);
        });
        int64_t x = 1, y = 3;
        double plain = ns_per_op([&](long) {
            int64_t r;
            if (__builtin_add_overflow(x, y, &r)) std::abort();
            x = r;
            keep(x);
        });
        report("  one chain: a = a + b", engine, "  the same in a register", plain, "");
        struct Slot {
            int64_t value;
        } left{1}, right{3};
        double memory_form = ns_per_op([&](long) {
            int64_t r;
            if (__builtin_add_overflow(left.value, right.value, &r)) std::abort();
            left.value = r;
            in_memory(left);
            in_memory(right);
        });
        report("", engine, "  the same in memory", memory_form, "");
    }
    // Numeric addition with two decimals (the rounding of the result).
    {
        Variant a, b;
        a.set(numeric_type_st{1.25, 2});
        b.set(numeric_type_st{0.5, 1});
        double engine = ns_per_op([&](long) {
            inline_variant_add(&a, &b);
            if (a.n.value > 1e12) a.n.value = 1.25;
            keep(a);
        });
        double x = 1.25;
        double plain = ns_per_op([&](long) {
            x += 0.5;
            if (x > 1e12) x = 1.25;
            keep(x);
        });
        report("inline_variant_add N + N (2 decimals)", engine, "double add", plain, "");
    }
    // Integer comparison of two slots, on 64 pairs as the addition.
    {
        Variant lhs[slot_pairs], rhs[slot_pairs];
        int64_t plain_lhs[slot_pairs], plain_rhs[slot_pairs];
        for (long i = 0; i < slot_pairs; ++i) {
            lhs[i].set_integer(int64_t{i});
            rhs[i].set_integer(int64_t{slot_pairs / 2});
            plain_lhs[i] = i;
            plain_rhs[i] = slot_pairs / 2;
        }
        bool is_null = false;
        double engine = ns_per_op([&](long k) {
            int r = inline_variant_cmp(&lhs[k % slot_pairs], &rhs[k % slot_pairs], &is_null,
                                       nullptr);
            keep(r);
        });
        double plain = ns_per_op([&](long k) {
            int64_t x = plain_lhs[k % slot_pairs], y = plain_rhs[k % slot_pairs];
            int r = x < y ? -1 : (x > y ? 1 : 0);
            keep(r);
        });
        report("inline_variant_cmp I, I", engine, "int64 three-way compare, in memory", plain,
               "target < 3x");
    }
#endif

    // The exported comparison of two integers.
    {
        Variant a, b;
        a.set_integer(int64_t{5});
        b.set_integer(int64_t{7});
        bool is_null = false;
        double engine = ns_per_op([&](long) {
            int r = variant_cmp(&a, &b, &is_null, nullptr);
            keep(r);
            keep(a);
        });
        int64_t x = 5, y = 7;
        double plain = ns_per_op([&](long) {
            int r = x < y ? -1 : (x > y ? 1 : 0);
            keep(r);
            keep(x);
        });
        report("variant_cmp I, I (exported)", engine, "int64 three-way compare", plain, "");
    }

    // Two equal 27-byte UTF-8 texts.
    {
        char const* text = "the same text, 27 bytes ...";
        char const* text_2 = "the same text, 27 bytes ...";
        Variant a = string_value(text), b = string_value(text_2);
        size_t n = a.string().size();
        bool is_null = false;
        double engine = ns_per_op([&](long) {
            int r = variant_cmp(&a, &b, &is_null, nullptr);
            keep(r);
            keep(a);
        });
        char const* p = a.string().read();
        char const* q = b.string().read();
        double plain = ns_per_op([&](long) {
            keep(p);
            int r = std::memcmp(p, q, n);
            keep(r);
        });
        char label[64];
        std::snprintf(label, sizeof label, "variant_cmp of equal %zu-byte UTF-8", n);
        report(label, engine, "memcmp", plain, "target < 20 ns");
    }

#ifndef TARVOKIT_BENCH_SHARED
    // 'abc' + 'd': a copy of 'abc' joined with 'd', then released.
    {
        Variant abc = string_value("abc"), d = string_value("d");
        double engine = ns_per_op([&](long) {
            Variant left(abc);
            inline_variant_add(&left, &d);
            keep(left);
        });
        double plain = ns_per_op([&](long) {
            char* out = static_cast<char*>(std::malloc(4));
            keep(out);
            std::memcpy(out, "abc", 3);
            std::memcpy(out + 3, "d", 1);
            keep(out);
            std::free(out);
        });
        report("'abc' + 'd'", engine, "malloc, 2 memcpy, free", plain, "");
    }
#endif

    // Copy and release of a string Variant: one increment and one decrement
    // of the buffer's count, plain while the process has one thread (as a
    // shared_ptr's copy, which reads the same flag); then again once a
    // thread has been started, when every count change is atomic.
    {
        Variant s = string_value("a text held by one value");
        auto copy_release = [&] {
            return ns_per_op([&](long) {
                Variant copy(s);
                keep(copy);
            });
        };
        auto shared = std::make_shared<int>(1);
        auto shared_copy_release = [&] {
            return ns_per_op([&](long) {
                std::shared_ptr<int> copy(shared);
                keep(copy);
            });
        };
        double engine = copy_release();
        // The floor: the same two changes of a count in memory, each waiting
        // for the one before.
        int64_t count_in_memory = 1;
        double plain = ns_per_op([&](long) {
            in_memory(count_in_memory);
            ++count_in_memory;
            in_memory(count_in_memory);
            if (--count_in_memory == 0) std::abort();
            in_memory(count_in_memory);
        });
        report("copy + release of a string Variant", engine, "plain increment + decrement", plain,
               "target < 5 ns");
        plain = shared_copy_release();
        report("", engine, "shared_ptr copy + release", plain, "");

        std::thread([] {}).join();  // the process has had a second thread from here on
        engine = copy_release();
        plain = shared_copy_release();
        report("  the same, once a thread has run", engine, "shared_ptr copy + release", plain,
               "");
        std::atomic<int64_t> count{1};
        plain = ns_per_op([&](long) {
            count.fetch_add(1, std::memory_order_relaxed);
            if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) std::abort();
            keep(count);
        });
        report("", engine, "atomic increment + decrement", plain, "");
    }
    return 0;
}
