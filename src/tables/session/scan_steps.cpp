// The record steps of SCAN ... ENDSCAN: see scan_steps.h.
#include "tables/session/scan_steps.h"

#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Makes the scanned area current and answers whether its cursor is at EOF.
bool select_and_test_end(VmStack* stack) {
    DataSession_Object* session = current_session(stack);
    session->select_argument(stack, Param(stack, 1));
    Table_Object* cursor = session->current_cursor();
    if (cursor == nullptr) throw RuntimeError(error_no_table_open);
    return cursor->eof();
}

}  // namespace

void scan_at_end(VmStack* stack, size_t, Variant* result) {
    result->set_bool(select_and_test_end(stack));
}

void scan_next(VmStack* stack, size_t, Variant* result) {
    DataSession_Object* session = current_session(stack);
    session->select_argument(stack, Param(stack, 1));
    stack->current_table(nullptr, true)->movenext(stack, 1);
    result->set_bool(select_and_test_end(stack));
}

}  // namespace tarvokit
