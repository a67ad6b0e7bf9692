// VmState: construction and destruction; the stack ids of a runtime; the
// code generator as the layers below it reach it.
#include "vm/vm_state.h"

#include "services/runtime.h"
#include "tarvokit/runtime_error.h"
#include "vm/compiler_host.h"
#include "vm/library.h"
#include "vm/vm_stack.h"

namespace tarvokit {
VmState::VmState() = default;
VmState::~VmState() = default;

uint64_t Runtime::create_stack_id() {
    return vm->next_stack_id.fetch_add(1, std::memory_order_relaxed);
}

CompilerHost& compiler_of(VmStack const* stack) {
    CompilerHost* compiler = stack->runtime != nullptr ? stack->runtime->vm->compiler : nullptr;
    if (compiler == nullptr) throw RuntimeError(error_feature_not_available);
    return *compiler;
}

}  // namespace tarvokit
