// Built-in function benchmark: each case is a program of cases/ run by the
// shell (tarsh) beside its python3 twin, in the same run.
//
//   substr   SUBSTR(s, k, 20) of 200 characters with accents   s[k:k+20]
//   at       AT of a needle near the end of 10,000 characters    str.find
//   strtran  STRTRAN of 10,000 characters with 500 matches       str.replace
//   alltrim  ALLTRIM of 40 characters, ten blanks each side      str.strip
//   upper    UPPER of 1,000 mixed characters                     str.upper
//   str      STR(x, 12, 2)                                       "%12.2f" % x
//   val      VAL("  12345.678")                                  float()
//
// Both programs of a case print a checksum, which must agree. Each runs
// three times; the best wall time counts, and the ratio tarsh/python3 is
// printed beside the ratio of the best processor times (user + system),
// which a busy machine disturbs less. Both loops are part of the times.
//
// A second table calls the same handlers through their library rows from
// C++, as a compiled call runs them (arguments in stack slots, a result
// slot, the slots released), the same number of times: the function's own
// cost without the interpreter's loop, against the same python3 time.
//
//   bench_builtins [--runs N] [--only CASE] [--tarsh PATH]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "tarvokit/value_interface.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

extern char** environ;

using namespace tarvokit;

namespace {

// ---- programs run as processes ----

struct Timing {
    double wall = 1e300;  // seconds, best of the runs
    double cpu = 1e300;
    std::string output;   // of the last run, blanks at both ends removed
    bool ok = true;
};

std::string trimmed(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// One run of argv; its standard output, wall and processor time.
bool run_once(std::vector<std::string> const& args, std::string* out, double* wall, double* cpu) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (std::string const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    out->clear();
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    *out = trimmed(*out);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Timing best_of(std::vector<std::string> const& args, int runs) {
    Timing t;
    for (int r = 0; r < runs; ++r) {
        double wall, cpu;
        if (!run_once(args, &t.output, &wall, &cpu)) {
            t.ok = false;
            return t;
        }
        t.wall = std::min(t.wall, wall);
        t.cpu = std::min(t.cpu, cpu);
    }
    return t;
}

std::string first_line_of(std::vector<std::string> const& args) {
    std::string out;
    double wall, cpu;
    run_once(args, &out, &wall, &cpu);
    return out.substr(0, out.find('\n'));
}

// ---- handlers called through their rows ----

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
        handler = rt->vm->builtin_library->find_function(String(name))->handler;
    }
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

long long chars_of(Variant const& v) { return static_cast<long long>(v.string().length()); }

// A case: its name (the program files' name) and its loop through the
// rows, the same count as the programs, returning the same checksum.
struct Case {
    char const* name;
    std::function<long long(Runtime*, VmStack*)> rows;
};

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
    out.push_back({"substr", [=](Runtime* rt, VmStack* st) {
                       Caller call(rt, st, "substr", 3);
                       long long sum = 0;
                       for (long i = 0; i < 1000000; ++i)
                           call([&](size_t k, Variant& v) {
                               if (k == 0) v.set(s200);
                               else if (k == 1) v.set_integer(static_cast<int64_t>(i % 180 + 1));
                               else v.set_integer(20);
                           }, [&](Variant const& r) { sum += chars_of(r); });
                       return sum;
                   }});
    out.push_back({"at", [=](Runtime* rt, VmStack* st) {
                       Caller call(rt, st, "at", 2);
                       long long sum = 0;
                       for (long i = 0; i < 100000; ++i)
                           call([&](size_t k, Variant& v) { v.set(k == 0 ? needle : s_long); },
                                [&](Variant const& r) { sum += r.i.value; });
                       return sum;
                   }});
    out.push_back({"strtran", [=](Runtime* rt, VmStack* st) {
                       Caller call(rt, st, "strtran", 3);
                       long long sum = 0;
                       for (long i = 0; i < 20000; ++i)
                           call([&](size_t k, Variant& v) { v.set(k == 0 ? s_matches : k == 1 ? ab : xyz); },
                                [&](Variant const& r) { sum += chars_of(r); });
                       return sum;
                   }});
    out.push_back({"alltrim", [=](Runtime* rt, VmStack* st) {
                       Caller call(rt, st, "alltrim", 1);
                       long long sum = 0;
                       for (long i = 0; i < 2000000; ++i)
                           call([&](size_t, Variant& v) { v.set(s_padded); },
                                [&](Variant const& r) { sum += chars_of(r); });
                       return sum;
                   }});
    out.push_back({"upper", [=](Runtime* rt, VmStack* st) {
                       Caller call(rt, st, "upper", 1);
                       long long sum = 0;
                       for (long i = 0; i < 100000; ++i)
                           call([&](size_t, Variant& v) { v.set(s_mixed); },
                                [&](Variant const& r) { sum += chars_of(r); });
                       return sum;
                   }});
    out.push_back({"str", [=](Runtime* rt, VmStack* st) {
                       Caller call(rt, st, "str", 3);
                       long long sum = 0;
                       for (long i = 0; i < 1000000; ++i)
                           call([&](size_t k, Variant& v) {
                               if (k == 0) v.set(numeric_type_st{static_cast<double>(i) * 0.37, 2});
                               else v.set_integer(k == 1 ? 12 : 2);
                           }, [&](Variant const& r) { sum += chars_of(r); });
                       return sum;
                   }});
    out.push_back({"val", [=](Runtime* rt, VmStack* st) {
                       Caller call(rt, st, "val", 1);
                       long long sum = 0;
                       for (long i = 0; i < 1000000; ++i)
                           call([&](size_t, Variant& v) { v.set(number); },
                                [&](Variant const& r) { sum += static_cast<long long>(r.n.value); });
                       return sum;
                   }});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    char const* only = nullptr;
    std::string tarsh = TARVOKIT_TARSH;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
        if (std::strcmp(argv[i], "--tarsh") == 0) tarsh = argv[i + 1];
    }
    std::string const dir = std::string(TARVOKIT_BENCH_DIR) + "/cases/";
    std::string python = first_line_of({"python3", "--version"});
    std::string shell = first_line_of({tarsh, "--version"});
    std::printf("built-in functions: %u cores, best of %d runs, %s; %s\n",
                std::thread::hardware_concurrency(), runs, python.c_str(), shell.c_str());
    std::printf("%-8s %9s %9s %9s %9s %11s %10s  %s\n", "case", "tarsh s", "python s",
                "wall t/p", "cpu t/p", "tarsh cpu", "python cpu", "checksum");
    std::vector<Case> all = cases();
    std::vector<double> python_wall(all.size(), -1);
    int status = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        Case const& c = all[k];
        if (only != nullptr && std::strcmp(only, c.name) != 0) continue;
        Timing t = best_of({tarsh, dir + c.name + ".prg"}, runs);
        Timing p = best_of({"python3", dir + c.name + ".py"}, runs);
        if (!t.ok || !p.ok) {
            std::printf("%-8s %s\n", c.name, !t.ok ? "tarsh failed" : "python3 failed");
            status = 1;
            continue;
        }
        python_wall[k] = p.wall;
        bool same = t.output == p.output;
        if (!same) status = 1;
        std::printf("%-8s %9.3f %9.3f %9.2f %9.2f %11.3f %10.3f  %s\n", c.name, t.wall, p.wall,
                    t.wall / p.wall, t.cpu / p.cpu, t.cpu, p.cpu,
                    same ? t.output.c_str() : ("DIFFERS: " + t.output + " / " + p.output).c_str());
    }

    std::printf("\nthe handlers alone, called through their rows from C++ (best of %d)\n", runs);
    std::printf("%-8s %9s %9s %9s  %s\n", "case", "rows s", "python s", "rows/p", "checksum");
    QuietScreen screen;
    Runtime* rt = Runtime::create_instance(&screen);
    VmStack* stack = rt->get_main_stack();
    for (size_t k = 0; k < all.size(); ++k) {
        Case const& c = all[k];
        if (only != nullptr && std::strcmp(only, c.name) != 0) continue;
        double best = 1e300;
        long long sum = 0;
        for (int r = 0; r < runs; ++r) {
            auto t0 = std::chrono::steady_clock::now();
            sum = c.rows(rt, stack);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        if (python_wall[k] < 0) std::printf("%-8s %9.3f %9s %9s  %lld\n", c.name, best, "-", "-", sum);
        else std::printf("%-8s %9.3f %9.3f %9.2f  %lld\n", c.name, best, python_wall[k],
                         best / python_wall[k], sum);
    }
    rt->shutdown();
    delete rt;
    return status;
}
