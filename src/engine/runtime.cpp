// The Runtime's life: construction, start-up, shut-down and destruction.
//
// The Runtime owns the private state of each layer (ServiceState, VmState,
// RuntimeData) and is the one place where the layers below the code
// generator are connected to the layers above them: the interpreter, the
// object model and the table engine reach the compiler through
// CompilerHost, and the interpreter reaches the fields of cursors through
// TableHost and the targets of late calls through LateCallResolver. All are
// connected when the runtime is made, before any stack.
#include "tarvokit/runtime.h"

#include "builtins/builtin_library.h"
#include "builtins/builtin_tables.h"
#include "codegen/compiler_door.h"
#include "engine/host_stacks.h"
#include "engine/runtime_data.h"
#include "services/service_state.h"
#include "tables/api/table_handles.h"
#include "tables/cursor/table_object.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "text/required_pointer.h"
#include "vm/error_handling.h"
#include "vm/late_call.h"
#include "vm/library.h"
#include "vm/vm_stack.h"
#include "vm/vm_state.h"

namespace tarvokit {

namespace {

// The tables a host opened through the exported table functions and left
// open are closed as CloseTable closes them, so their files are free again
// for the rest of the process. A close that fails is printed, as the end of
// a program prints it, and the others still close.
void close_host_tables(VmState const* vm, Screen* screen) {
    for (object_ptr<Table_Object>& table : table_handles_take_all(vm)) {
        try {
            table->close(false);
        } catch (RuntimeError const& e) {
            if (screen) screen->errendl(error_report_line(e.number, e.message));
        }
    }
}

}  // namespace

Runtime::Runtime(Screen* screen)
    : services(new ServiceState(screen)),
      vm(new VmState(this, services)),
      data(new RuntimeData) {
    TARVOKIT_TRACE();
    vm->compiler = &code_generator();
    vm->tables = &table_engine_host();
    vm->late_calls = &library_late_calls();
}

Runtime* Runtime::create_instance(Screen* screen) {
    TARVOKIT_TRACE();
    Runtime* runtime = new Runtime(screen);
    runtime->init();
    return runtime;
}

void Runtime::init() {
    TARVOKIT_TRACE();
    Library* builtin = new Library(nullptr);
    init_builtin_library(&builtin->description);
    vm->builtin_library = builtin;
    // The compiler finds its functions, statements and system variables in
    // the generated sorted names; its name maps are built only for a walk.
    builtin->use_name_indexes({{builtin_function_names, builtin_function_names_count},
                               {builtin_statement_names, builtin_statement_names_count},
                               {system_variable_names, system_variable_names_count}});
    builtin->register_builtin_module(vm);
    read_locale_charset(services);
    services->date_format = 10;  // SHORT
}

void Runtime::shutdown() {
    TARVOKIT_TRACE();
    Library* builtin = vm->builtin_library;
    if (builtin && builtin->description.detach)
        builtin->description.detach(this);
    if (services->screen)
        services->screen->set_interactive(false);
    close_host_tables(vm, services->screen);
    host_stacks_empty(this);
    delete data->main_stack;
    data->main_stack = nullptr;
}

// Threads first: none may still run code of a library being unloaded.
Runtime::~Runtime() {
    TARVOKIT_TRACE();
    join_all_threads(services->threads);
    // Programs and classes go before the libraries their code was bound to.
    vm->program_cache.clear();
    {
        std::unique_lock lock(services->lists_lock);
        vm->procedure_cache.clear();
        vm->active_libraries.clear();
    }
    vm->do_cache.clear();
    for (auto& entry : vm->library_cache)
        delete entry.second;
    vm->library_cache.clear();
    vm->active_libraries.clear();
    delete vm->builtin_library;
    vm->builtin_library = nullptr;
    delete data;
    delete vm;
    delete services;
}

// The tables a host opened through the exported table functions and left
// open are closed as CloseTable closes them, so their files are free again
// for the rest of the process. A close that fails is printed, as the end of
// a program prints it, and the others still close.
VmStack* Runtime::get_main_stack() {
    if (!data->main_stack)
        data->main_stack = new VmStack(vm, 65536, 8192);
    return data->main_stack;
}

Runtime* GetRuntime(VmStack* stack) { return runtime_handle(required(stack)); }

}  // namespace tarvokit
