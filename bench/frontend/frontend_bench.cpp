// Front-end and compiler benchmark: how many source lines per second one
// core turns into statements (tokenize, preprocess, parse every logical
// line), and into a linked module (BuildInput::build_module and
// link_module, as a program file is loaded).
//
// A module is compiled every time it is loaded, so this speed is felt on
// every program start and every CGI request. The program generates two
// modules (module_text.cpp): one that mixes every kind of statement, and one
// shaped like hand-written programs (long comments, TEXT blocks, #define and
// #if). It compiles each several times on one thread and prints the best and
// the median run in lines per second, together with the machine's core
// count. Lines that fail to parse are counted and the first few are shown:
// a benchmark of failing lines would measure the wrong thing. Beside the
// module shaped like real programs, python3's compile() runs on a python
// module of the same shape (python_compile.py) as many times, and the ratio
// of build_module + link_module to it is printed, with the python3 that ran
// (/usr/bin/python3 when present, else the first python3 on PATH) and its
// version. Last, the front end's time for 32 failing lines after a long
// #define, beside the same lines without it and a one-line program.
//
//   bench_frontend [--lines N] [--runs N] [--failures N] [--file PATH]
//   --failures: how many failing lines of the first run to show (8)
//   --file: compile this UTF-8 source instead of the generated modules
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "codegen/build_input.h"
#include "codegen/linker.h"
#include "vm/objects/user_class.h"
#include "module_text.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "vm/module.h"
#include "vm/vm_stack.h"

using namespace tarvokit;

namespace {

// A moment on two clocks: the wall clock, and the CPU time of this thread,
// which other programs on a busy machine do not inflate.
struct Moment {
    std::chrono::steady_clock::time_point wall;
    timespec cpu;

    static Moment now() {
        Moment m;
        m.wall = std::chrono::steady_clock::now();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &m.cpu);
        return m;
    }
};

struct Span {
    double wall = 0;
    double cpu = 0;
};

Span between(Moment const& a, Moment const& b) {
    Span s;
    s.wall = std::chrono::duration<double>(b.wall - a.wall).count();
    s.cpu = static_cast<double>(b.cpu.tv_sec - a.cpu.tv_sec) +
            1e-9 * static_cast<double>(b.cpu.tv_nsec - a.cpu.tv_nsec);
    return s;
}

struct Run {
    size_t tokens = 0;
    size_t statements = 0;
    size_t diagnostics = 0;
    size_t programs = 0;
    size_t compile_errors = 0;
    Span front_end;  // tokenize, preprocess, parse
    Span compiled;   // the same, then compile and link
};

// The text of physical line `line` (1-based).
std::string line_text(std::string const& text, int line) {
    size_t at = 0;
    for (int n = 1; n < line && at != std::string::npos; ++n) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The programs of a module: its main part, its functions, the methods of
// its classes.
size_t count_programs(Module const* module) {
    size_t n = (module->main ? 1 : 0) + module->functions.size();
    for (auto const& entry : module->classes)
        if (auto const* cls = dynamic_cast<UserClass const*>(entry.second))
            if (cls->module == module) n += cls->methods().size();
    return n;
}

// One load of the text as a program file: the front end alone, then the
// whole of build_module and link_module. The modules it imports come from
// the scratch directory of `path`.
Run compile(VmStack* stack, String const& path, std::string const& text, size_t show_failures) {
    Run run{};
    String source = String::fromBytes(text.data(), text.size(), Charset::utf8);
    {
        Moment start = Moment::now();
        BuildInput input(stack);
        ParseModuleResult parsed;
        input.parse_module(source, &parsed);
        run.front_end = between(start, Moment::now());
        run.tokens = input.tokens.size();
        run.statements = parsed.statements.size();
        run.diagnostics = input.errors.size();
        size_t shown = 0;
        for (build_error_st const& e : input.errors) {
            if (shown++ == show_failures) break;
            int line = e.location.span.start.line;
            std::printf("  diagnostic %d:%d at line %d: %s\n", e.kind, e.code, line,
                        line_text(text, line).c_str());
        }
    }
    module_map loaded;
    {
        Moment start = Moment::now();
        BuildInput input(stack);
        try {
            Module* module = input.build_module(path, source, &loaded);
            LinkerInfo info{stack->vm};
            link_module(info, module);
            run.programs = count_programs(module);
        } catch (RuntimeError const& e) {
            run.compile_errors = input.errors.empty() ? 1 : input.errors.size();
            if (show_failures > 0)
                std::printf("  build_module failed: error %d (%s)\n", e.number,
                            e.message.u8str().c_str());
        }
        run.compiled = between(start, Moment::now());
            }
    for (auto& entry : loaded) delete entry.second;
    return run;
}

size_t number_argument(char const* text) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value == 0) {
        std::fprintf(stderr, "not a positive number: %s\n", text);
        std::exit(2);
    }
    return static_cast<size_t>(value);
}

// Best and median of the runs on one clock.
std::pair<double, double> best_and_median(std::vector<Run> const& runs, Span Run::*phase,
                                          double Span::*clock) {
    std::vector<double> times;
    for (Run const& r : runs) times.push_back(r.*phase.*clock);
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// Compiles the text `runs` times and prints the figures; false when a line
// failed. `compiled_rate`, when given, receives the best lines per CPU
// second of build_module + link_module.
bool measure(VmStack* stack, String const& path, char const* title, std::string const& text,
             size_t runs, size_t failures, double* compiled_rate = nullptr) {
    size_t lines = bench::count_lines(text);
    std::printf("%s: %zu lines, %zu bytes\n", title, lines, text.size());
    std::vector<Run> results;
    for (size_t r = 0; r < runs; ++r) results.push_back(compile(stack, path, text, r == 0 ? failures : 0));
    Run const& first = results.front();
    std::printf("  tokens: %zu, statements: %zu, diagnostics: %zu, programs: %zu, compile "
                "errors: %zu\n",
                first.tokens, first.statements, first.diagnostics, first.programs,
                first.compile_errors);
    double n = static_cast<double>(lines);
    struct phase_st {
        char const* name;
        Span Run::*span;
    };
    static phase_st const phases[] = {{"front end", &Run::front_end},
                                      {"build_module + link_module", &Run::compiled}};
    for (phase_st const& phase : phases) {
        auto [cpu_best, cpu_median] = best_and_median(results, phase.span, &Span::cpu);
        auto [wall_best, wall_median] = best_and_median(results, phase.span, &Span::wall);
        std::printf("  %s: %.0f lines per CPU second (best), %.0f (median); %.0f lines per "
                    "wall second (median)\n",
                    phase.name, n / cpu_best, n / cpu_median, n / wall_median);
        if (compiled_rate != nullptr && phase.span == &Run::compiled) *compiled_rate = n / cpu_best;
    }
    return first.diagnostics == 0 && first.compile_errors == 0;
}

// Failing lines after a long #define: each use of A adds 608 tokens to its
// line, and each line fails. A line that reads as one that failed costs a
// lookup, so the 32 lines should cost about the same lines without the
// definition (which fail early, on their own text) plus one parse of one
// line's expansion. Prints the front end's best CPU time for the case, for
// the same lines without the #define and for a one-line program beside it.
void measure_failing_lines(VmStack* stack, String const& path, size_t runs) {
    std::string const definition = "#define A " + std::string(600, '-') + "[a[a[a[a\n";
    std::string lines;
    for (int i = 0; i < 32; ++i) {
        lines += "x = ";
        for (int j = 0; j < 17; ++j) lines += "a[";
        lines += "\n";
    }
    struct case_st {
        char const* name;
        std::string text;
        double best = 0;
    } cases[] = {{"32 failing lines after a long #define", definition + lines},
                 {"the same lines without the #define", lines},
                 {"? 1", "? 1\n"}};
    std::printf("failing lines (front end, best of %zu runs):\n", runs);
    for (case_st& c : cases) {
        std::vector<Run> results;
        for (size_t r = 0; r < runs; ++r) results.push_back(compile(stack, path, c.text, 0));
        c.best = best_and_median(results, &Run::front_end, &Span::cpu).first;
        std::printf("  %s: %.1f CPU microseconds, %zu diagnostics\n", c.name, c.best * 1e6,
                    results.front().diagnostics);
    }
    std::printf("  with the #define / without: %.2f\n", cases[0].best / cases[1].best);
}

// The python3 the comparison runs: the system's /usr/bin/python3 when there
// is one (a python3 earlier on PATH may be a build of its own, with other
// settings), else the first python3 on PATH.
std::string python_command() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The interpreter `python` names and its version ("/usr/bin/python3.11
// 3.11.2"), or empty when it does not run.
std::string python_identity(std::string const& python) {
    std::string command =
        python + " -c 'import sys; print(sys.executable, sys.version.split()[0])' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::string();
    char line[512] = {0};
    bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !got) return std::string();
    line[std::strcspn(line, "\n")] = 0;
    return line;
}

// python3's compile() on a module of the same shape, `runs` times; prints
// which python3 ran and its rate beside `compiled_rate`. A missing python3
// is reported, not a failure.
void compare_with_python(size_t min_lines, size_t runs, double compiled_rate) {
    std::string python = python_command();
    std::string identity = python_identity(python);
    std::string command = python + " '" + std::string(TARVOKIT_BENCH_DIR) + "/python_compile.py' " +
                          std::to_string(min_lines) + " " + std::to_string(runs);
    FILE* pipe = identity.empty() ? nullptr : popen(command.c_str(), "r");
    double best = 0, median = 0;
    size_t lines = 0;
    int got = pipe == nullptr ? 0 : std::fscanf(pipe, " lines %zu compile %lf %lf", &lines, &best, &median);
    if (pipe == nullptr || pclose(pipe) != 0 || got != 3) {
        std::printf("python3 compile(): not run (no %s, or unexpected output)\n", python.c_str());
        return;
    }
    std::printf("python3 compile() (%s) on a python module of the same shape (%zu lines): %.0f "
                "lines per CPU second (best), %.0f (median)\n  build_module + link_module / "
                "compile(): %.2f (best against best; above 1 the engine is faster)\n",
                identity.c_str(), lines, best, median, compiled_rate / best);
}

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    size_t min_lines = 120000;
    size_t runs = 5;
    size_t failures = 8;
    char const* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc) {
            min_lines = number_argument(argv[++i]);
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = number_argument(argv[++i]);
        } else if (std::strcmp(argv[i], "--failures") == 0 && i + 1 < argc) {
            failures = number_argument(argv[++i]);
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
            file = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--lines N] [--runs N] [--failures N] [--file PATH]\n",
                         argv[0]);
            return 2;
        }
    }

    // A scratch directory holds the module the generated text imports.
    char folder[] = "/tmp/bench_frontend_XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "cannot make a scratch directory\n");
        return 2;
    }
    std::string common = std::string(folder) + "/common.prg";
    std::ofstream(common) << "* imported by the benchmark module\n";
    String path((std::string(folder) + "/module.prg").c_str());

    QuietScreen screen;
    Runtime* runtime = Runtime::create_instance(&screen);
    VmStack* stack = runtime->get_main_stack();
    std::printf("runs: %zu on one thread, machine with %u cores\n", runs,
                std::thread::hardware_concurrency());
    bool clean = true;
    if (file != nullptr) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file);
            return 2;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        clean = measure(stack, path, file, text, runs, failures);
    } else {
        clean = measure(stack, path, "generated module", bench::generate_module(min_lines), runs,
                        failures) &&
                clean;
        double compiled_rate = 0;
        clean = measure(stack, path, "module shaped like real programs",
                        bench::generate_real_module(min_lines), runs, failures, &compiled_rate) &&
                clean;
        compare_with_python(min_lines, runs, compiled_rate);
        measure_failing_lines(stack, path, runs);
    }
    runtime->shutdown();
    delete runtime;
    std::remove(common.c_str());
    rmdir(folder);
    return clean ? 0 : 1;
}
