// TableContext: the table override and the thread's current stack for the
// time a cursor's expression compiles or runs.
//
// Contexts nest (a filter evaluated during a LOCATE): each one puts back
// what it found, so an inner one ending leaves the outer one in force.
#include "tables/cursor/table_context.h"

#include "tables/data_session.h"
#include "vm/vm_stack.h"

namespace tarvokit {

constinit thread_local VmStack* evaluating_stack = nullptr;

TableContext::TableContext(VmStack* stack, Table_Object* table) noexcept
    : stack_(stack),
      saved_override_(stack->table_override),
      saved_evaluating_stack_(evaluating_stack),
      session_(stack->data_session.get()),
      session_id_(current_session(stack) != nullptr ? current_session(stack)->id : 0),
      area_(current_session(stack) != nullptr ? current_session(stack)->current_area() : 0) {
    stack->table_override = table;
    evaluating_stack = stack;
}

TableContext::~TableContext() {
    evaluating_stack = saved_evaluating_stack_;
    stack_->table_override = saved_override_;
    // Mostly the session is still the current one, and so still exists (a
    // session that ends stops being current): its area alone comes back.
    if (session_ != nullptr && stack_->data_session.get() == session_ &&
        session_->id == session_id_) {
        DataSession_Object* session = static_cast<DataSession_Object*>(session_);
        if (session->current_area() != area_) session->select(area_);
        return;
    }
    auto it = stack_->data_sessions.find(session_id_);
    if (it == stack_->data_sessions.end()) return;
    DataSession_Object* session = static_cast<DataSession_Object*>(it->second);
    stack_->data_session = session;
    if (session->current_area() != area_) session->select(area_);
}

VmStack* TableContext::current_stack() noexcept { return evaluating_stack; }

}  // namespace tarvokit
