// Running code for a host: a statement text compiled and run on the main
// stack (run_command), a program file run with the host's arguments
// (run_program, or RunProgramFile for a file taken exactly as named).
//
// Both runners print an escaping RuntimeError and return its number, so a
// host only looks at the result. A program file's run closes the tables it
// left open at its end, and a close that fails is the run's error.
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "codegen/build_input.h"
#include "program/program.h"
#include "tables/data_session.h"
#include "services/service_state.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "tarvokit/entry.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/variant.h"
#include "vm/debugger_hook.h"
#include "vm/error_handling.h"
#include "vm/interpreter.h"
#include "vm/module.h"
#include "vm/module_cache.h"
#include "vm/module_load_exact.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Releases a result value on every way out.
struct ResultGuard {
    VmStack* stack;
    Variant value;
    ~ResultGuard() { value.release(stack); }
};

// Installs an inert debugger hook on the stack for one program run.
class RunHookScope {
public:
    explicit RunHookScope(VmStack* stack) : stack_(stack) {
        stack_->debugger = &hook_;
        hook_.on_run_start(stack_);
    }
    ~RunHookScope() {
        hook_.on_run_end(stack_);
        stack_->debugger = nullptr;
    }
    RunHookScope(RunHookScope const&) = delete;
    RunHookScope& operator=(RunHookScope const&) = delete;

private:
    VmStack* stack_;
    InertDebuggerHook hook_;
};

// The argument slot of the entry's parameter `name`, when it declares one:
// parameter i is the i-th slot below `base`. The stack top is lowered to
// cover it; *depth becomes the number of argument slots.
Memvar* find_procedure_variable(char const* name, VmStack* stack, Program const* program,
                                Memvar* base, size_t* depth) {
    uint32_t symbol = stack->vm->symbols.symbolize(name);
    auto found = program->locals.find(symbol);
    if (found == program->locals.end() || found->second > program->parameters) return nullptr;
    Memvar* slot = base - found->second;
    if (slot < stack->esp) stack->esp = slot;
    *depth = static_cast<size_t>(base - stack->esp);
    return slot;
}

// Calls the module's entry with argc and argv in the parameters of those
// names; the argument slots are popped afterwards.
void run_entry(VmStack* stack, Function const* entry, int argc, char const* const* argv) {
    auto const* user = dynamic_cast<UserFunction const*>(entry);
    Memvar* base = stack->esp;
    size_t depth = 0;
    try {
        if (user) {
            Program const* program = user->program;
            if (Memvar* slot = find_procedure_variable("argc", stack, program, base, &depth))
                slot->value.set_integer(argc);
            if (Memvar* slot = find_procedure_variable("argv", stack, program, base, &depth)) {
                Array* array = slot->value.dimension(stack, static_cast<size_t>(argc), 0);
                for (int i = 0; i < argc; ++i)
                    array->write(stack, static_cast<size_t>(i) + 1)->set(String(argv[i]));
            }
        }
        ResultGuard result{stack, Variant()};
        entry->exec(stack, depth, false, &result.value);
    } catch (...) {
        stack->pop_to(base);
        throw;
    }
    stack->pop_to(base);
}

}  // namespace

int Runtime::run_command(String text) {
    VmStack* stack = get_main_stack();
    BuildInput input(stack);
    input.import_library(vm->builtin_library);
    Memvar* saved = stack->esp;
    try {
        std::unique_ptr<Program> program(input.build_program(text, nullptr));
        ResultGuard result{stack, Variant()};
        run_program_code(stack, program.get(), &result.value);
    } catch (RuntimeError const& e) {
        // A compile report names the kind and number of each error; a run-
        // time error is named the way a program's report names it.
        input.print_errors(text, services->screen);
        services->screen->errendl(input.errors.empty() ? error_report_line(e.number, e.message)
                                                       : e.message);
        stack->pop_to(saved);
        return e.number;
    }
    return 0;
}

namespace {

// A program's end closes the tables it left open, in every data session of
// the stack, so that a header, tag or change mark that cannot be written
// is the run's error instead of a failure nobody hears of at shut-down.
// The first failure is printed and its number returned; 0 when all closed.
int close_program_tables(Runtime* runtime, VmStack* stack) {
    std::vector<DataSession_Object*> sessions;
    for (auto const& entry : stack->data_sessions)
        sessions.push_back(static_cast<DataSession_Object*>(entry.second));
    int failed = 0;
    for (DataSession_Object* session : sessions) {
        try {
            session->close_tables();
        } catch (RuntimeError const& e) {
            if (failed != 0) continue;
            runtime->services->screen->errendl(error_report_line(e.number, e.message));
            failed = e.number;
        }
    }
    return failed;
}

// Loads the module of a program file and runs its entry on the main stack;
// a run that ends well (or by QUIT) then closes its tables.
template <class LoadModule>
int run_module(Runtime* runtime, LoadModule load, int argc, char const* const* argv) {
    VmStack* stack = runtime->get_main_stack();
    RunHookScope hook(stack);
    try {
        Module const* module = load(stack);
        if (module->entry) run_entry(stack, module->entry, argv ? argc : 0, argv);
    } catch (RuntimeQuit const&) {
        return close_program_tables(runtime, stack);
    } catch (RuntimeError const& e) {
        runtime->services->screen->errendl(e.message);
        return e.number;
    }
    return close_program_tables(runtime, stack);
}

}  // namespace

int Runtime::run_program(String const& name, int argc, char const* const* argv) {
    auto load = [&](VmStack* stack) {
        return vm->program_cache.load_from_disk(stack, name, CACHE_REUSE_UNCHANGED);
    };
    return run_module(this, load, argc, argv);
}

int RunProgramFile(Runtime* runtime, String const& path) {
    if (runtime == nullptr) return error_invalid_argument;
    auto load = [&](VmStack* stack) {
        return load_module_exactly(&runtime->vm->program_cache, stack, path,
                                   CACHE_REUSE_UNCHANGED);
    };
    return run_module(runtime, load, 0, nullptr);
}

}  // namespace tarvokit
