// The native argument window of the running built-in: Param and Pointer of
// the plug-in value interface.
#include "tarvokit/value_interface.h"
#include "text/required_pointer.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// A value slot of the VmStack: the Variant, then its slot state.
constexpr size_t slot_size = 48;

}  // namespace

Variant* Param(VmStack* stack, size_t i) {
    return reinterpret_cast<Variant*>(static_cast<unsigned char*>(required(stack)->window_base) -
                                      slot_size * i);
}

Variant* Pointer(VmStack* stack, size_t i) { return Param(stack, i)->pointer_target(); }

}  // namespace tarvokit
