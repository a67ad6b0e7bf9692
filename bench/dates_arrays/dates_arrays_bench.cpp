// Built-in function benchmark: handlers called through their library rows
// the way the VM calls a native function (arguments pushed on the stack, a
// result slot), against the same work in python3 (the scripts beside this
// file) in the same run.
//
//   dtoc      DTOC(d + i % 1000), 10^6 calls           strftime("%m/%d/%y")
//   ascan     ASCAN of 10,000 elements for the last, 10^3 calls   list.index
//   asort_numbers  ASORT of 10^5 numbers (one LCG)     sorted
//   asort_texts    ASORT of 10^5 texts                 sorted
//
// Each runs three times; the best time is printed, then python3's own
// timing and the ratio.
//
//   bench_builtins [--runs N] [--only NAME]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "values/date.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

using namespace tarvokit;

namespace {

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

// Calls one function row with the values in `args` (copied into the
// argument slots), the result released.
struct Row {
    VmStack* stack;
    native_function handler;

    void call(std::initializer_list<Variant const*> args) {
        Memvar* result = --stack->esp;
        for (Variant const* a : args) (--stack->esp)->value.set_variant(a);
        call_native(stack, handler, args.size(), result);
        pop_arguments(stack, args.size() + 1);
    }
    // One argument passed by reference to `target`.
    void call_by_reference(Variant* target) {
        Memvar* result = --stack->esp;
        target->ref(stack, &(--stack->esp)->value, nullptr);
        call_native(stack, handler, 1, result);
        pop_arguments(stack, 2);
    }
};

Row row(Runtime* rt, VmStack* stack, char const* name) {
    library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
    if (f == nullptr) {
        std::fprintf(stderr, "no row %s\n", name);
        std::exit(1);
    }
    return Row{stack, f->handler};
}

template <typename Fn>
double ms_of(Fn&& body) {
    auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The numbers of one linear congruential generator, as asort_*.py makes them.
std::vector<uint64_t> lcg_numbers(size_t n) {
    std::vector<uint64_t> out;
    uint64_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        out.push_back(x >> 11);
    }
    return out;
}

double peer_ms(char const* script) {
    std::string command = std::string("command -v python3 >/dev/null 2>&1 && python3 ") +
                          TARVOKIT_BENCH_DIR + "/" + script + ".py";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char line[256] = "";
    double ms = -1;
    if (std::fgets(line, sizeof line, p) == nullptr || std::sscanf(line, "%lf", &ms) != 1) ms = -1;
    while (std::fgets(line, sizeof line, p) != nullptr) {
    }
    pclose(p);
    return ms;
}

struct Bench {
    char const* name;
    std::function<double()> run;  // milliseconds of one run
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    char const* only = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }
    QuietScreen screen;
    Runtime* rt = Runtime::create_instance(&screen);
    VmStack* stack = rt->get_main_stack();

    std::vector<Bench> benches;
    benches.push_back({"dtoc", [&] {
        Row dtoc = row(rt, stack, "dtoc");
        date_st first{0};
        serial_julian_date(2024, 12, 31, &first);
        Variant d;
        return ms_of([&] {
            for (int i = 0; i < 1000000; ++i) {
                d.set(date_st{first.day + i % 1000});
                dtoc.call({&d});
            }
        });
    }});
    benches.push_back({"ascan", [&] {
        Row ascan = row(rt, stack, "ascan");
        Variant a, last;
        Array* arr = a.dimension(stack, 10000, 0);
        for (size_t i = 1; i <= 10000; ++i) arr->write(stack, i)->set_integer(static_cast<int64_t>(i));
        last.set_integer(int64_t{10000});
        double ms = ms_of([&] {
            for (int i = 0; i < 1000; ++i) ascan.call({&a, &last});
        });
        a.release(stack);
        return ms;
    }});
    auto sort_bench = [&](bool texts) {
        Row asort = row(rt, stack, "asort");
        Variant a;
        Array* arr = a.dimension(stack, 100000, 0);
        std::vector<uint64_t> numbers = lcg_numbers(100000);
        for (size_t i = 0; i < numbers.size(); ++i) {
            Variant* e = arr->write(stack, i + 1);
            if (texts)
                e->set(String::fromBytes(std::to_string(numbers[i]).c_str(), Charset::utf8));
            else
                e->set_float(static_cast<double>(numbers[i]), 0);
        }
        double ms = ms_of([&] { asort.call_by_reference(&a); });
        a.release(stack);
        return ms;
    };
    benches.push_back({"asort_numbers", [&] { return sort_bench(false); }});
    benches.push_back({"asort_texts", [&] { return sort_bench(true); }});

    std::printf("tarvokit built-in benchmark: best of %d runs\n", runs);
    for (Bench& b : benches) {
        if (only != nullptr && std::strcmp(only, b.name) != 0) continue;
        double best = 1e300;
        for (int r = 0; r < runs; ++r) best = std::min(best, b.run());
        double peer = peer_ms(b.name);
        std::printf("%-14s %9.1f ms", b.name, best);
        if (peer < 0)
            std::printf("   python3 not installed\n");
        else
            std::printf("   python3 %9.1f ms   tarvokit/python3 = %.2f\n", peer, best / peer);
    }
    rt->shutdown();
    delete rt;
    return 0;
}
