// Interpreter benchmark: hand-built programs laid out as the code generator
// lays them out, run on a VmStack, against the same algorithms in python3
// and lua5.4 (the scripts beside this file) in the same run.
//
//   recursive fib(30)                     FUNCTION fib(n) with IF and RETURN
//   FOR i = 1 TO 10^7: s = s + i          LOCAL counters, the short form of +=
//   FOR i = 1 TO 10^5: s = s + "x"        string appends
//   FOR i = 1 TO 10^7: abs(1)             a native call with a result slot
//
// Each program runs three times; the best time is printed with its
// operations per second (the count comes from the layout, never from the
// timed run), then each peer's own timing of its algorithm and the ratio.
//
//   bench_vm [--runs N] [--only fib|loop|strings|native]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "program/program.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/value_interface.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

using namespace tarvokit;

namespace {

class Builder {
public:
    template <class T, class... Args>
    T* add(Args&&... args) {
        T* op = new T(std::forward<Args>(args)...);
        ops_.push_back(op);
        return op;
    }
    template <class T>
    T* jump() {
        T* op = add<T>();
        jumps_.push_back(&op->target);
        return op;
    }
    uint64_t here() const { return ops_.size(); }
    void track(op_target_u* target) { jumps_.push_back(target); }
    void local(uint32_t symbol, uint64_t slot) { locals_[symbol] = slot; }
    Program* build(char const* name, uint64_t parameters) {
        size_t n = ops_.size();
        VmOp** code = new VmOp*[n + 1];
        std::copy(ops_.begin(), ops_.end(), code);
        code[n] = nullptr;
        for (op_target_u* t : jumps_) t->position = code + t->label;
        return new Program(String(name), code, n, parameters, locals_, nullptr,
                           compiler_type_info_st{});
    }

private:
    std::vector<VmOp*> ops_;
    std::vector<op_target_u*> jumps_;
    locals_map locals_;
};

struct Bench {
    char const* name;
    char const* script;  // peers' script stem
    double ops;          // operations of one run, from the layout
    std::unique_ptr<UserFunction> function;
};

// FUNCTION fib(n): IF n < 2: RETURN n: ENDIF: RETURN fib(n - 1) + fib(n - 2)
Bench fib_bench(Symtable& symbols) {
    auto f = std::make_unique<UserFunction>(nullptr);
    Builder b;
    uint32_t n = symbols.symbolize("n");
    b.local(n, 1);
    b.add<VmOpInitLParameters>(1);
    b.add<VmOpReadByName>(n, 1);
    b.add<VmOpReadConstInteger>(2);
    b.add<VmOpBinaryLt>();
    auto* to_else = b.jump<VmOpCondFalseOrNullJump>();
    b.add<VmOpReadByName>(n, 1);
    b.add<VmOpReturnValue>();
    to_else->target.label = b.here();
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadByName>(n, 1);
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpBinarySub>();
    b.add<VmOpCallUserFunction>(f.get(), 1);
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadByName>(n, 1);
    b.add<VmOpReadConstInteger>(2);
    b.add<VmOpBinarySub>();
    b.add<VmOpCallUserFunction>(f.get(), 1);
    b.add<VmOpBinaryAdd>();
    b.add<VmOpReturnValue>();
    f->program = b.build("fib", 1);
    // fib(30) makes fib(31) base calls (7 operations) and fib(31) - 1 others (17).
    double base = 1346269, inner = 1346268;
    return {"fib(30)", "fib", base * 7 + inner * 17, std::move(f)};
}

// The FOR layout: counter = FROM; "forto" = TO; "forstep" = STEP; test:
// step, limit, counter, op 41; body; the LOCAL counter's step and test in
// one (86), then the general step it falls back on: step, op 73, jump to
// the test.
void for_loop(Builder& b, uint64_t counter, uint32_t counter_symbol, int64_t to,
              void (*body)(Builder&)) {
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemvarByOffset>(counter);
    b.add<VmOpReadConstInteger>(to);
    b.add<VmOpWriteMemvarByOffset>(counter + 1);  // forto
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemvarByOffset>(counter + 2);  // forstep
    uint64_t test = b.here();
    b.add<VmOpReadLocalMemvarByOffset>(counter + 2);
    b.add<VmOpReadLocalMemvarByOffset>(counter + 1);
    b.add<VmOpReadByName>(counter_symbol, counter);
    auto* done = b.jump<VmOpForCondFalseJump>();
    uint64_t first = b.here();
    body(b);
    auto* step = b.add<VmOpForStep>(counter, counter + 2, counter + 1);
    step->target.label = first;
    b.track(&step->target);
    b.track(&step->exit);
    b.add<VmOpReadLocalMemvarByOffset>(counter + 2);
    b.add<VmOpReadAddWriteLocal>(counter);
    b.jump<VmOpJump>()->target.label = test;
    done->target.label = b.here();
    step->exit.label = b.here();
}

// LOCAL s, i: s = <init>: FOR i = 1 TO n: <body>: ENDFOR: RETURN s
Bench loop_bench(Symtable& symbols, char const* name, char const* script, int64_t n,
                 bool string_init, void (*body)(Builder&), double body_ops) {
    Builder b;
    uint32_t s = symbols.symbolize("s"), i = symbols.symbolize("i");
    b.local(s, 1);
    b.local(i, 2);
    b.local(symbols.symbolize("__forto"), 3);
    b.local(symbols.symbolize("__forstep"), 4);
    b.add<VmOpDefLocalOffset>(1, s);
    b.add<VmOpDefLocalOffset>(2, i);
    if (string_init) b.add<VmOpReadConstString>(String(""));
    else b.add<VmOpReadConstInteger>(0);
    b.add<VmOpWriteMemvarByOffset>(1);
    for_loop(b, 2, i, n, body);
    b.add<VmOpReadByName>(s, 1);
    b.add<VmOpReturnValue>();
    auto f = std::make_unique<UserFunction>(b.build(name, 0));
    // Per iteration: the body, then the step and the test in one (86).
    return {name, script, static_cast<double>(n) * (1 + body_ops), std::move(f)};
}

void sum_body(Builder& b) {  // s = s + i
    b.add<VmOpReadByName>(0, 2);
    b.add<VmOpReadAddWriteLocal>(1);
}

void append_body(Builder& b) {  // s = s + "x"
    b.add<VmOpReadConstString>(String("x"));
    b.add<VmOpReadAddWriteLocal>(1);
}

void abs_native(VmStack* stack, size_t, Variant* result) {
    int64_t v = Param(stack, 1)->i.value;
    result->set_integer(v < 0 ? -v : v);
}

void native_body(Builder& b) {  // abs(1) as a statement
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpCallNative>(&abs_native, 1);
    b.add<VmOpEspFree>();
}

double run_ms(VmStack* stack, UserFunction const* f, std::string* value) {
    Variant r;
    if (f->program->parameters == 1) {
        (--stack->esp)->value.set_integer(30);
    }
    auto t0 = std::chrono::steady_clock::now();
    f->exec(stack, f->program->parameters, false, &r);
    auto t1 = std::chrono::steady_clock::now();
    if (f->program->parameters == 1) pop_arguments(stack, 1);
    *value = r.type == type_string ? std::to_string(r.string().size()) : r.to_string().u8str();
    r.release(stack);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The peer's own timing of the algorithm, or a negative value.
double peer_ms(char const* interpreter, char const* script) {
    std::string command = std::string("command -v ") + interpreter + " >/dev/null 2>&1 && " +
                          interpreter + " " + TARVOKIT_BENCH_DIR + "/" + script +
                          (std::strcmp(interpreter, "python3") == 0 ? ".py" : ".lua");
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

void print_peer(char const* name, double ms, double ours) {
    if (ms < 0) {
        std::printf("  %-8s not installed\n", name);
        return;
    }
    std::printf("  %-8s %9.1f ms   tarvokit/%s = %.2f\n", name, ms, name, ours / ms);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    char const* only = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }

    Runtime runtime(nullptr);
    VmStack stack(runtime.vm);
    Symtable& symbols = runtime.vm->symbols;
    std::vector<Bench> benches;
    benches.push_back(fib_bench(symbols));
    benches.push_back(loop_bench(symbols, "loop 10^7 s=s+i", "loop", 10000000, false, &sum_body, 2));
    benches.push_back(loop_bench(symbols, "append 10^5", "strings", 100000, true, &append_body, 2));
    benches.push_back(loop_bench(symbols, "native 10^7", "native", 10000000, false, &native_body, 4));

    std::printf("tarvokit vm benchmark: %u cores, best of %d runs\n",
                std::thread::hardware_concurrency(), runs);
    for (Bench& b : benches) {
        if (only != nullptr && std::strcmp(only, b.script) != 0) continue;
        double best = 1e300;
        std::string value;
        for (int r = 0; r < runs; ++r) best = std::min(best, run_ms(&stack, b.function.get(), &value));
        std::printf("%-18s %9.1f ms  %7.0f Mops/s  (result %s)\n", b.name, best,
                    b.ops / best / 1000.0, value.c_str());
        print_peer("python3", peer_ms("python3", b.script), best);
        print_peer("lua5.4", peer_ms("lua5.4", b.script), best);
    }
    return 0;
}
