// The Runtime's life: construction, start-up, shut-down and destruction.
#include "services/runtime.h"

#include <cstdlib>

#include "builtins/builtin_library.h"
#include "vm/library.h"
#include "engine/runtime_data.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "vm/late_call.h"
#include "vm/vm_stack.h"

namespace tarvokit {

void read_locale_formats(Runtime* runtime);  // runtime_locale.cpp
bool resolve_late_call(VmStack* stack, String const& name,
                       late_call_target_st* out);  // late_call_libraries.cpp

RuntimeData::RuntimeData() = default;
RuntimeData::~RuntimeData() = default;

Runtime::Runtime(Screen* screen_) : screen(screen_), data(new RuntimeData) {
    TARVOKIT_TRACE();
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
    data->builtin_library = builtin;
    // The engine's own tables always read; a failure is a broken build.
    TARVOKIT_ASSERT(builtin->register_module(this));
    read_locale_formats(this);
    vm_late_call_resolver = resolve_late_call;
    date_format = 10;  // SHORT
}

void Runtime::shutdown() {
    TARVOKIT_TRACE();
    Library* builtin = data->builtin_library;
    if (builtin && builtin->description.detach)
        builtin->description.detach(this);
    if (screen)
        screen->set_interactive(false);
    delete data->main_stack;
    data->main_stack = nullptr;
}

// Threads first: none may still run code of a library being unloaded.
Runtime::~Runtime() {
    TARVOKIT_TRACE();
    join_all_threads(data->threads);
    // Programs and classes go before the libraries their code was bound to.
    data->program_cache.clear();
    {
        std::unique_lock lock(data->lists_lock);
        data->procedure_cache.clear();
        data->active_libraries.clear();
    }
    data->do_cache.clear();
    for (auto& entry : data->library_cache)
        delete entry.second;
    data->library_cache.clear();
    data->active_libraries.clear();
    if (data->argv) {
        for (int32_t i = 0; i < data->argc; ++i)
            std::free(data->argv[i]);
        std::free(data->argv);
    }
    delete data->builtin_library;
    delete data;
}

VmStack* Runtime::get_main_stack() {
    if (!data->main_stack)
        data->main_stack = new VmStack(this, 65536, 8192);
    return data->main_stack;
}

uint64_t Runtime::create_stack_id() {
    return data->next_stack_id.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tarvokit
