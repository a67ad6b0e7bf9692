// The exported functions that read the last handled error of a stack.
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/required_pointer.h"
#include "vm/vm_stack.h"

namespace tarvokit {

uint64_t GetLastError(VmStack* stack) {
    TARVOKIT_TRACE();
    return static_cast<uint64_t>(static_cast<int64_t>(required(stack)->last_error.number));
}

// Number 0 (no error) translates to the empty text.
int GetLastErrorMessage(VmStack* stack, char* buffer, size_t size) {
    TARVOKIT_TRACE();
    if (stack == nullptr) return error_invalid_argument;
    RuntimeError const& e = stack->last_error;
    if (e.parameter.size() != 0) return TranslateErrorEx(e.number, e.parameter, buffer, size);
    return TranslateError(e.number, buffer, size);
}

}  // namespace tarvokit
