// What the late call by name finds in the runtime: the functions of the
// libraries made active by SET LIBRARY, in the order they were made active,
// then the functions of the program files of SET PROCEDURE.
#include <shared_mutex>

#include "vm/library.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "vm/late_call.h"
#include "vm/module_cache.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Under the shared lists lock; what it finds stays valid after it: libraries
// live as long as the runtime, and a procedure file SET PROCEDURE drops is
// retired, not freed.
bool resolve_in_libraries(VmStack* stack, String const& name, late_call_target_st* out) {
    std::shared_lock lock(stack->services->lists_lock);
    for (Library* library : stack->vm->active_libraries) {
        library_func_def_st const* f = library->find_function(name);
        if (!f)
            continue;
        out->handler = f->handler;
        out->params = f->late_params.data();
        out->param_count = f->late_params.size();
        out->required = f->arguments.required;
        out->repeats = f->arguments.repeats;
        out->repeated = f->late_repeated;
        out->function = nullptr;
        return true;
    }
    ModuleCache const& procedures = stack->vm->procedure_cache;
    if (procedures.domains.empty())
        return false;
    uint32_t symbol = stack->vm->symbols.symbolize(name);
    for (auto const& entry : procedures.domains) {
        auto const& functions = entry.second->main->functions;
        auto found = functions.find(symbol);
        if (found == functions.end())
            continue;
        *out = late_call_target_st{};
        out->function = found->second;
        return true;
    }
    return false;
}

class LibraryLateCalls final : public LateCallResolver {
public:
    bool resolve(VmStack* stack, String const& name, late_call_target_st* out) override {
        return resolve_in_libraries(stack, name, out);
    }
};

}  // namespace

LateCallResolver& library_late_calls() {
    static LibraryLateCalls resolver;
    return resolver;
}

}  // namespace tarvokit
