// Pushing and popping the value slots around member operations.
#include "vm/objects/member_stack.h"

#include <exception>

#include "vm/objects/object.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// Moves values on and off slots that fill downward from higher addresses. A push writes the slot
// below the top and lowers esp only afterwards, so a copy that throws leaves the top where it was.
// A pop raises esp first and then releases the value. Once esp has come down to slots, a push
// throws.
Memvar* next_slot(VmStack* stack) {
    if (stack->esp == stack->slots) throw RuntimeError(error_stack_overflow);
    return stack->esp - 1;
}

}  // namespace

Symtable& object_symbols(VmStack* stack) {
    TARVOKIT_ASSERT(stack->vm != nullptr);
    return stack->vm->symbols;
}

void push_copy(VmStack* stack, Variant const* value) {
    TARVOKIT_TRACE();
    Memvar* slot = next_slot(stack);
    value->copy(&slot->value);
    stack->esp = slot;
}

void push_object(VmStack* stack, Object* object) {
    TARVOKIT_TRACE();
    Memvar* slot = next_slot(stack);
    slot->value.set(object);
    stack->esp = slot;
}

void pop_release(VmStack* stack) {
    Memvar* slot = stack->esp;
    stack->esp = slot + 1;
    slot->state = 0;
    try {
        slot->value.release(stack);
    } catch (...) {
        slot->value.release(nullptr);
        throw;
    }
}

// Every value is popped even when one release fails; the first failure
// then leaves.
void pop_release(VmStack* stack, size_t count) {
    std::exception_ptr failure;
    while (count-- > 0) {
        try {
            pop_release(stack);
        } catch (...) {
            // With three values of which the second and third fail, all three are popped and the
            // second's error leaves.
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvokit
