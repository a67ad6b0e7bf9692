// The SET statements of options and lists: SET <option> (the option code
// the compiler fixes from the clause, then the value), SET PATH TO,
// SET PROCEDURE TO and SET LIBRARY TO.
//
// Options land where they are kept: EXACT and DECIMALS in the current data
// session, SPACE and STEP on the stack, ASSERTS on the runtime.
#include "builtins/null_argument.h"
#include "services/canonical_path.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/debugger_hook.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// The option codes of SET <option>.
enum SetOption : int64_t {
    SetStep = 1,
    SetExact = 2,
    SetExclusive = 4,
    SetDeleted = 8,
    SetSpace = 16,
    SetDecimals = 32,
    SetBlocksize = 64,
    SetAsserts = 128,
    SetNear = 256,
};

// SET BLOCKSIZE TO v: 0 means one byte, 1 to 32 count 512-byte blocks,
// larger values are bytes; above 32,768 is a syntax error.
uint64_t memo_block_size(uint64_t v) {
    if (v > 32768)
        throw RuntimeError(error_syntax);
    if (v == 0)
        return 1;
    if (v <= 32)
        return v * 512;
    return v;
}

void set_step(VmStack* stack) {
    if (!stack->debugger || !stack->debugger->connected)
        throw RuntimeError(error_debugger_not_available);
    stack->step_on = true;
}

// The names after a list statement's clause flags, each added on its own
// with "\" read as "/".
template <class Add>
void for_each_listed_name(VmStack* stack, uint64_t argc, Add add) {
    for (uint64_t i = 2; i <= argc; ++i) {
        Variant const* name = Param(stack, i);
        if (!is_null_argument(name))
            add(file_name_text(VarGetString(name)));
    }
}

// The list is emptied first unless ADDITIVE (bit 1) is given with names.
bool list_is_additive(VmStack* stack, uint64_t argc) {
    int flags = argc >= 1 ? VarGetInt(Param(stack, 1)) : 0;
    return (flags & 1) && argc >= 2;
}

}  // namespace

void void_stackcall_set(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    int64_t option = VarGetInt64(Param(stack, 1));
    Variant const* value = Param(stack, 2);
    DataSession_Object* session = current_session(stack);
    switch (option) {
    case SetStep: set_step(stack); return;
    case SetExact: session->exact = bool(*value); return;
    case SetExclusive: session->exclusive = bool(*value); return;
    case SetDeleted: session->deleted = bool(*value); return;
    case SetSpace: stack->space_on = bool(*value); return;
    case SetDecimals: session->decimals = static_cast<int>(static_cast<uint32_t>(VarGetInt64(value))); return;
    case SetBlocksize: session->blocksize = memo_block_size(static_cast<uint64_t>(VarGetInt64(value))); return;
    case SetAsserts: stack->services->asserts = bool(*value); return;
    case SetNear: session->near = bool(*value); return;
    default: throw RuntimeError(error_feature_not_available);
    }
}

void void_stackcall_set_path_to(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    ServiceState* services = stack->services;
    if (!list_is_additive(stack, argc))
        services->set_path_to_null();
    for_each_listed_name(stack, argc, [&](String name) { services->set_path_to(name, true); });
}

void void_stackcall_set_procedure_to(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    VmState* vm = stack->vm;
    if (!list_is_additive(stack, argc))
        vm->set_procedure_to_null();
    for_each_listed_name(stack, argc,
                         [&](String name) { vm->set_procedure_to(stack, name, true); });
}

void void_stackcall_set_library_to(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    VmState* vm = stack->vm;
    if (!list_is_additive(stack, argc))
        vm->set_library_to_null();
    for_each_listed_name(stack, argc, [&](String name) { vm->set_library_to(stack, name, true); });
}

}  // namespace tarvokit
