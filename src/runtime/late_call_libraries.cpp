// What the late call by name finds in the runtime: the functions of the
// libraries made active by SET LIBRARY, in the order they were made active.
#include "runtime/library.h"
#include "runtime/runtime.h"
#include "runtime/runtime_data.h"
#include "vm/late_call.h"
#include "vm/vm_stack.h"

namespace tarvokit {

bool resolve_late_call(VmStack* stack, String const& name, late_call_target_st* out) {
    for (Library* library : stack->runtime->data->active_libraries) {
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
    // The modules of SET PROCEDURE are searched here once the module cache
    // exists.
    return false;
}

}  // namespace tarvokit
