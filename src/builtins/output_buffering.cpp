// OB_START(), OB_GET_CONTENT(), OB_END_CLEAN() and OB_END_FLUSH(): the
// screen's output buffer, shared by every thread that writes to it.
#include "tarvokit/screen.h"
#include "vm/vm_stack.h"

namespace tarvokit {

void ob_start(VmStack* stack, uint64_t, Variant*) { stack->screen()->ob_start(); }

void ob_get_content(VmStack* stack, uint64_t, Variant* result) {
    String text;
    stack->screen()->ob_get(&text);
    result->set(text);
}

void ob_end_clean(VmStack* stack, uint64_t, Variant*) { stack->screen()->ob_end_clean(); }

void ob_end_flush(VmStack* stack, uint64_t, Variant*) { stack->screen()->ob_end_flush(); }

}  // namespace tarvokit
