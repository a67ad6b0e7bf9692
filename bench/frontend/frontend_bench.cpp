// Front-end benchmark: how many source lines per second one core turns into
// statements (tokenize, preprocess, parse every logical line), and then into
// a linked module (BuildInput::build_module and link_module), as a program
// file is loaded.
//
// A module is compiled every time it is loaded, so this speed is felt on
// every program start and every CGI request. The program generates a module
// that mixes every kind of statement (module_text.cpp), compiles it several
// times on one thread and prints the best and the median run in lines per
// second, together with the machine's core count. Lines that fail to parse
// are counted and the first few are shown: a benchmark of failing lines
// would measure the wrong thing.
//
//   bench_frontend [--lines N] [--runs N] [--failures N] [--file PATH]
//   --failures: how many failing lines of the first run to show (8)
//   --file: compile this UTF-8 source instead of the generated module
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "codegen/build_input.h"
#include "codegen/linker.h"
#include "codegen/silent_screen.h"
#include "frontend/parse_events.h"
#include "frontend/preprocessor.h"
#include "frontend/statement.h"
#include "frontend/tokenizer.h"
#include "module_text.h"
#include "runtime/runtime.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "vm/module.h"

using namespace tarvokit;

namespace {

struct Counts {
    size_t statements = 0;
    size_t semantic_errors = 0;
};

// The compiler would keep the statements; the benchmark counts and frees them.
void on_event(void* user, int event, long long value, document_location_st const&) {
    auto* counts = static_cast<Counts*>(user);
    if (event == EVENT_STATEMENT) {
        ++counts->statements;
        delete reinterpret_cast<Statement*>(value);
    } else if (event == EVENT_SEMANTIC_ERROR) {
        ++counts->semantic_errors;
    }
}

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
    size_t tokens;
    Span tokenize;
    Span total;
    Counts counts;
    size_t diagnostics;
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

Run compile(std::string const& text, size_t show_failures) {
    Run run{};
    Moment start = Moment::now();
    std::vector<token_st> tokens;
    tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
    Moment tokenized = Moment::now();
    run.tokens = tokens.size();
    {
        Preprocessor preprocessor(nullptr);
        preprocessor.callback = on_event;
        preprocessor.user = &run.counts;
        preprocessor.parse_tokens(tokens);
        run.diagnostics = preprocessor.diagnostics.size();
        if (show_failures > 0) {
            size_t shown = 0;
            for (auto const& d : preprocessor.diagnostics) {
                if (shown++ == show_failures) break;
                int line = d.location.span.start.line;
                std::printf("  diagnostic %d:%d at line %d: %s\n", d.kind, d.code, line,
                            line_text(text, line).c_str());
            }
        }
    }
    Moment done = Moment::now();
    run.tokenize = between(start, tokenized);
    run.total = between(start, done);
    return run;
}

// One build of the text into a linked module on the runtime's main stack;
// the module is destroyed outside the measured time. The CPU time, or a
// negative number when the build failed (its errors are printed once).
double build_and_link(Runtime* runtime, String const& path, String const& text,
                      bool show_errors) {
    VmStack* stack = runtime->get_main_stack();
    module_map loaded;
    double cpu = -1;
    {
        BuildInput input(stack);
        Moment start = Moment::now();
        try {
            Module* module = input.build_module(path, text, &loaded);
            LinkerInfo info{runtime};
            link_module(info, module);
            cpu = between(start, Moment::now()).cpu;
        } catch (RuntimeError const& e) {
            std::printf("build failed: error %d, %zu recorded\n", e.number, input.errors.size());
            if (show_errors) {
                struct Printer : Screen {
                    int left = 8;
                    void internal_out(String const&) override {}
                    void internal_err(String const& t) override {
                        if (left-- > 0) std::fputs(t.u8str().c_str(), stdout);
                    }
                } printer;
                input.print_errors(text, &printer);
            }
        }
    }
    for (auto& entry : loaded) delete entry.second;
    return cpu;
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

    std::string text;
    if (file != nullptr) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file);
            return 2;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        text = bench::generate_module(min_lines);
    }
    size_t lines = bench::count_lines(text);
    std::printf("module: %zu lines, %zu bytes\n", lines, text.size());

    std::vector<Run> results;
    for (size_t r = 0; r < runs; ++r) results.push_back(compile(text, r == 0 ? failures : 0));
    Run const& first = results.front();
    std::printf("tokens: %zu (%zu MB), statements: %zu, diagnostics: %zu, semantic errors: %zu\n",
                first.tokens, first.tokens * sizeof(token_st) >> 20, first.counts.statements,
                first.diagnostics, first.counts.semantic_errors);

    // Best and median of the runs, by CPU time and by wall time.
    auto best_and_median = [&](double Span::*clock) {
        std::vector<double> times;
        for (Run const& r : results) times.push_back(r.total.*clock);
        std::sort(times.begin(), times.end());
        return std::pair<double, double>(times.front(), times[times.size() / 2]);
    };
    auto [cpu_best, cpu_median] = best_and_median(&Span::cpu);
    auto [wall_best, wall_median] = best_and_median(&Span::wall);
    double tokenize_share = 0;
    for (Run const& r : results) tokenize_share += r.tokenize.cpu / r.total.cpu;
    tokenize_share /= static_cast<double>(results.size());

    double n = static_cast<double>(lines);
    std::printf("runs: %zu on one thread; CPU time best %.3f s, median %.3f s (tokenize %.1f%%); "
                "wall time best %.3f s, median %.3f s\n",
                runs, cpu_best, cpu_median, 100.0 * tokenize_share, wall_best, wall_median);
    std::printf("throughput: %.0f lines per CPU second (best), %.0f (median); "
                "%.0f lines per wall second (best); machine with %u cores\n",
                n / cpu_best, n / cpu_median, n / wall_best, std::thread::hardware_concurrency());

    // Compile and link the same text as a module of a scratch directory that
    // holds the (empty) module it imports.
    char folder[] = "/tmp/bench_frontend_XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "cannot make a scratch directory\n");
        return 2;
    }
    std::string common = std::string(folder) + "/common.prg";
    std::ofstream(common) << "* imported by the benchmark module\n";
    String path((std::string(folder) + "/module.prg").c_str());
    SilentScreen screen;
    Runtime* runtime = Runtime::create_instance(&screen);
    String source = String::fromBytes(text.data(), text.size(), Charset::utf8);
    std::vector<double> builds;
    for (size_t r = 0; r < runs; ++r) {
        double cpu = build_and_link(runtime, path, source, r == 0);
        if (cpu < 0) break;
        builds.push_back(cpu);
    }
    runtime->shutdown();
    delete runtime;
    std::remove(common.c_str());
    rmdir(folder);
    if (builds.size() != runs) return 1;
    std::sort(builds.begin(), builds.end());
    std::printf("parse, compile and link (build_module + link_module): CPU time best %.3f s, "
                "median %.3f s; %.0f lines per CPU second (best), %.0f (median)\n",
                builds.front(), builds[builds.size() / 2], n / builds.front(),
                n / builds[builds.size() / 2]);
    return first.diagnostics == 0 ? 0 : 1;
}
