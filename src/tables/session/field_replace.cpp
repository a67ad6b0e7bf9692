// REPLACE of a named field without IN: see field_replace.h.
#include "tables/session/field_replace.h"

#include "tables/cursor/table_object.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

void replace_field_of_name(VmStack* stack, uint32_t symbol, Variant* value) {
    TARVOKIT_TRACE();
    Table_Object* table = stack->current_table(nullptr, true);
    int field = table->get_field_by_symbol_id(symbol);
    if (field < 0) throw RuntimeError(error_variable_not_found, vm_symbol_name(stack, symbol));
    table->set_field(static_cast<unsigned short>(field), value);
    if (table->get_buffering() == 1) table->update(stack);
}

}  // namespace tarvokit
