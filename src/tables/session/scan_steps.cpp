// The record steps of SCAN ... ENDSCAN: see scan_steps.h.
#include "tables/session/scan_steps.h"

#include "tables/cursor/full_view_step.h"
#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Makes the scanned area current and answers whether its cursor is at EOF.
bool select_and_test_end(VmStack* stack, Variant const* area) {
    DataSession_Object* session = current_session(stack);
    session->select_argument(stack, area);
    Table_Object* cursor = session->current_cursor();
    if (cursor == nullptr) throw RuntimeError(error_no_table_open);
    return cursor->eof();
}

// The step when the loop's area is no longer current, a key expression's
// table stands in for it, or its view hides records.
[[gnu::noinline]] bool scan_step_general(VmStack* stack, Variant const* area) {
    DataSession_Object* session = current_session(stack);
    session->select_argument(stack, area);
    // SKIP's table: the override first, then the session's current one.
    Table_Object* table = stack->table_override.get();
    if (table == nullptr) table = session->current_cursor();
    if (table == nullptr) throw RuntimeError(error_no_table_open);
    table->movenext(stack, 1);
    // The usual case: the skip moved the area's own cursor (no table
    // override) and left its area current, so selecting it again would
    // change nothing.
    if (table == session->current_cursor() && current_session(stack) == session &&
        area->type == type_integer && area->i.value == session->current_area())
        return !table->eof();
    return !select_and_test_end(stack, area);
}

}  // namespace

void scan_at_end(VmStack* stack, size_t, Variant* result) {
    result->set_bool(select_and_test_end(stack, Param(stack, 1)));
}

bool scan_step(VmStack* stack, Variant const* area) {
    // The usual case: the loop's area is still current, no key
    // expression's table stands in for it, and its view hides no record,
    // so the skip is one step of the file and runs none of the program's
    // code that could select another area.
    DataSession_Object* session = current_session(stack);
    if (area->type == type_integer && area->i.value == session->current_area() &&
        stack->table_override.get() == nullptr) {
        Table_Object* cursor = session->current_cursor();
        if (cursor != nullptr && cursor->shows_every_record(session->deleted))
            return movenext_in_full_view(cursor);
    }
    return scan_step_general(stack, area);
}

}  // namespace tarvokit
