// Built-in function benchmark: text and conversion functions called through
// their rows of the built-in library, as a compiled call runs them
// (arguments in stack slots, a result slot, the handler, the slots
// released), against the same work in python3 (builtins.py beside this
// file) in the same run.
//
//   SUBSTR(s, k, 20) of 200 characters with accents     s[k:k+20]
//   AT of a needle near the end of 10,000 characters    str.find
//   STRTRAN of 10,000 characters with 500 matches       str.replace
//   ALLTRIM of 40 characters, ten blanks each side      str.strip
//   UPPER of 1,000 mixed characters                     str.upper
//   STR(x, 12, 2)                                       "%12.2f" % x
//   VAL("  12345.678")                                  float()
//
// Each case runs three times and the best time counts; both sides print a
// checksum of their results, which must agree. The interpreter's own loop
// is not part of our time (the shell runs programs once it exists), while
// python's loop is part of its time.
//
//   bench_builtins [--runs N] [--only CASE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/library.h"
#include "runtime/runtime.h"
#include "runtime/runtime_data.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "tarvokit/value_interface.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

using namespace tarvokit;

namespace {

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

std::string repeat(std::string const& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The first `chars` characters of UTF-8 text.
std::string first_chars(std::string const& s, size_t chars) {
    String t = String::fromBytes(s.data(), s.size(), Charset::utf8).substr(0, chars);
    return std::string(t.read(), t.size());
}

// One call of a row: the arguments are written into fresh slots by `fill`.
struct Caller {
    VmStack* stack;
    native_function handler;
    size_t argc;

    Caller(Runtime* rt, VmStack* s, char const* name, size_t n) : stack(s), argc(n) {
        handler = rt->data->builtin_library->find_function(String(name))->handler;
    }
    // Calls with the arguments `fill` writes (slot 0 is the first) and
    // hands the result to `use`.
    template <class Fill, class Use>
    void operator()(Fill const& fill, Use const& use) {
        Memvar* result = --stack->esp;
        Memvar* args = stack->esp - argc;
        stack->esp = args;
        for (size_t i = 0; i < argc; ++i) fill(i, args[argc - 1 - i].value);
        call_native(stack, handler, argc, result);
        use(result->value);
        pop_arguments(stack, argc + 1);
    }
};

struct Case {
    char const* name;
    long count;
    std::function<long long(Runtime*, VmStack*, long)> run;  // returns the checksum
};

long long chars_of(Variant const& v) { return static_cast<long long>(v.string().length()); }

std::vector<Case> cases() {
    static std::string const text200 =
        first_chars(repeat("Grüße aus Köln, déjà vu à Paris. ", 7), 200);
    static std::string const long_text = std::string(9990, 'x') + "needle" + "yyyy";
    static std::string const matches = repeat("ab" + std::string(18, 'c'), 500);
    static std::string const padded = std::string(10, ' ') + "twenty characters ok" +
                                      std::string(10, ' ');
    static std::string const mixed = first_chars(repeat("Hello, Wörld! ABC def ", 46), 1000);
    String s200(text200.c_str()), s_long(long_text.c_str()), s_matches(matches.c_str()),
        s_padded(padded.c_str()), s_mixed(mixed.c_str()), needle("needle"), ab("ab"),
        xyz("xyz"), number("  12345.678");
    std::vector<Case> out;
    out.push_back({"substr", 1000000, [=](Runtime* rt, VmStack* st, long n) {
                       Caller call(rt, st, "substr", 3);
                       long long sum = 0;
                       for (long i = 0; i < n; ++i)
                           call([&](size_t k, Variant& v) {
                               if (k == 0) v.set(s200);
                               else if (k == 1) v.set_integer(static_cast<int64_t>(i % 180 + 1));
                               else v.set_integer(20);
                           }, [&](Variant const& r) { sum += chars_of(r); });
                       return sum;
                   }});
    out.push_back({"at", 40000, [=](Runtime* rt, VmStack* st, long n) {
                       Caller call(rt, st, "at", 2);
                       long long sum = 0;
                       for (long i = 0; i < n; ++i)
                           call([&](size_t k, Variant& v) { v.set(k == 0 ? needle : s_long); },
                                [&](Variant const& r) { sum += r.i.value; });
                       return sum;
                   }});
    out.push_back({"strtran", 10000, [=](Runtime* rt, VmStack* st, long n) {
                       Caller call(rt, st, "strtran", 3);
                       long long sum = 0;
                       for (long i = 0; i < n; ++i)
                           call([&](size_t k, Variant& v) { v.set(k == 0 ? s_matches : k == 1 ? ab : xyz); },
                                [&](Variant const& r) { sum += static_cast<long long>(r.string().size()); });
                       return sum;
                   }});
    out.push_back({"alltrim", 1500000, [=](Runtime* rt, VmStack* st, long n) {
                       Caller call(rt, st, "alltrim", 1);
                       long long sum = 0;
                       for (long i = 0; i < n; ++i)
                           call([&](size_t, Variant& v) { v.set(s_padded); },
                                [&](Variant const& r) { sum += static_cast<long long>(r.string().size()); });
                       return sum;
                   }});
    out.push_back({"upper", 50000, [=](Runtime* rt, VmStack* st, long n) {
                       Caller call(rt, st, "upper", 1);
                       long long sum = 0;
                       for (long i = 0; i < n; ++i)
                           call([&](size_t, Variant& v) { v.set(s_mixed); },
                                [&](Variant const& r) { sum += chars_of(r); });
                       return sum;
                   }});
    out.push_back({"str", 400000, [=](Runtime* rt, VmStack* st, long n) {
                       Caller call(rt, st, "str", 3);
                       long long sum = 0;
                       for (long i = 0; i < n; ++i)
                           call([&](size_t k, Variant& v) {
                               if (k == 0) v.set(numeric_type_st{static_cast<double>(i) * 0.37, 2});
                               else v.set_integer(k == 1 ? 12 : 2);
                           }, [&](Variant const& r) { sum += static_cast<long long>(r.string().size()); });
                       return sum;
                   }});
    out.push_back({"val", 700000, [=](Runtime* rt, VmStack* st, long n) {
                       Caller call(rt, st, "val", 1);
                       long long sum = 0;
                       for (long i = 0; i < n; ++i)
                           call([&](size_t, Variant& v) { v.set(number); },
                                [&](Variant const& r) { sum += static_cast<long long>(r.n.value); });
                       return sum;
                   }});
    return out;
}

// python3's time and checksum for a case, or a negative time.
double peer_ms(char const* name, long count, long long* checksum) {
    std::string command = std::string("command -v python3 >/dev/null 2>&1 && python3 ") +
                          TARVOKIT_BENCH_DIR + "/builtins.py " + name + " " + std::to_string(count);
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char line[256] = "";
    double ms = -1;
    if (std::fgets(line, sizeof line, p) == nullptr || std::sscanf(line, "%lf %lld", &ms, checksum) != 2)
        ms = -1;
    pclose(p);
    return ms;
}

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
    FILE* version = popen("python3 --version 2>&1", "r");
    char peer[128] = "python3 not installed\n";
    if (version != nullptr) {
        if (std::fgets(peer, sizeof peer, version) == nullptr) std::strcpy(peer, "python3 ?\n");
        pclose(version);
    }
    std::printf("tarvokit built-in functions benchmark: %u cores, best of %d runs, %s",
                std::thread::hardware_concurrency(), runs, peer);
    int status = 0;
    for (Case const& c : cases()) {
        if (only != nullptr && std::strcmp(only, c.name) != 0) continue;
        double best = 1e300;
        long long sum = 0;
        for (int r = 0; r < runs; ++r) {
            auto t0 = std::chrono::steady_clock::now();
            sum = c.run(rt, stack, c.count);
            auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        long long peer_sum = 0;
        double peer_best = 1e300;
        for (int r = 0; r < runs; ++r) {
            double ms = peer_ms(c.name, c.count, &peer_sum);
            if (ms >= 0) peer_best = std::min(peer_best, ms);
        }
        std::printf("%-8s x%-8ld %9.1f ms", c.name, c.count, best);
        if (peer_best == 1e300) {
            std::printf("   python3 not run\n");
            continue;
        }
        bool same = peer_sum == sum;
        if (!same) status = 1;
        std::printf("   python3 %9.1f ms   tarvokit/python3 = %.2f   checksum %s\n", peer_best,
                    best / peer_best, same ? "agrees" : "DIFFERS");
        if (!same) std::printf("    ours %lld, python3 %lld\n", sum, peer_sum);
    }
    rt->shutdown();
    delete rt;
    return status;
}
