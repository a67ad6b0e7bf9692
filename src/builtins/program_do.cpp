// DO name [IN file] [WITH arguments]: calls a procedure of the running
// module, of a named program file, or a program file's main part. The
// compiler passes the procedure name, the IN file (.NULL. without IN)
// and the statement's return option, then the WITH arguments (variables by
// reference), which the procedure receives as its parameters.
#include "program/program.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/module.h"
#include "vm/module_cache.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {
constexpr uint64_t fixed_arguments = 3;

Function const* find_function(Module const* module, uint32_t symbol) {
    if (!module) return nullptr;
    auto found = module->functions.find(symbol);
    return found == module->functions.end() ? nullptr : found->second;
}

// What DO calls: a procedure of the IN file, else one of the running
// module, else the main part of the file the name names.
Function const* procedure_to_do(VmStack* stack, String const& name, Variant const* in_file) {
    VmState* vm = stack->vm;
    uint32_t symbol = vm->symbols.symbolize(name);
    if (in_file->type != type_null) {
        Module const* module =
            vm->do_cache.load_from_disk(stack, VarGetString(in_file), CACHE_REUSE_UNCHANGED);
        Function const* f = find_function(module, symbol);
        if (!f) throw RuntimeError(error_file_does_not_exist, name);
        return f;
    }
    if (stack->frame)
        if (Function const* f = find_function(stack->frame->program->module, symbol)) return f;
    Module const* module = vm->do_cache.load_from_disk(stack, name, CACHE_REUSE_UNCHANGED);
    if (!module->main) throw RuntimeError(error_file_does_not_exist, name);
    return module->main;
}

}  // namespace

void void_stackcall_do(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    Function const* procedure = procedure_to_do(stack, VarGetString(Param(stack, 1)),
                                                Param(stack, 2));
    size_t passed = argc > fixed_arguments ? argc - fixed_arguments : 0;
    Variant result;
    try {
        procedure->exec(stack, passed, false, &result);
    } catch (...) {
        result.release(stack);
        throw;
    }
    result.release(stack);
}

}  // namespace tarvokit
