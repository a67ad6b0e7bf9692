// VmState: construction and destruction; the stack ids; the
// code generator as the layers below it reach it.
#include "vm/vm_state.h"

#include "tarvokit/runtime_error.h"
#include "vm/compiler_host.h"
#include "vm/library.h"
#include "vm/vm_stack.h"

namespace tarvokit {
VmState::VmState(Runtime* owner_, ServiceState* services_) : owner(owner_), services(services_) {}
VmState::~VmState() = default;

uint64_t VmState::create_stack_id() {
    return next_stack_id.fetch_add(1, std::memory_order_relaxed);
}

CompilerHost& compiler_of(VmStack const* stack) {
    CompilerHost* compiler = stack->vm != nullptr ? stack->vm->compiler : nullptr;
    if (compiler == nullptr) throw RuntimeError(error_feature_not_available);
    return *compiler;
}

}  // namespace tarvokit
