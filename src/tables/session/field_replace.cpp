// REPLACE of a named field without IN: see field_replace.h.
#include "tables/session/field_replace.h"

#include "tables/cursor/table_object.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

void replace_field_of_name(VmStack* stack, uint32_t symbol, Variant* value) {
    TARVOKIT_TRACE();
    stack->current_table(nullptr, true)->replace_field(stack, symbol, value);
}

}  // namespace tarvokit
