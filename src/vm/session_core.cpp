// SessionCore: registration on the stack that made it, and the answers of
// a session without work areas.
#include "vm/session_core.h"

#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// The id is declared before the stack member and so is initialised first, which is why it reads
// the parameter stack_.
SessionCore::SessionCore(VmStack* stack_, Class* cls)
    : Object(cls), id(stack_->next_session_id++), stack(stack_) {
    stack->data_sessions.emplace(id, this);
}

SessionCore::~SessionCore() {
    if (stack == nullptr) return;
    auto it = stack->data_sessions.find(id);
    // Erases the entry only if it still maps to this object, so a different session found under
    // the same id stays registered.
    if (it != stack->data_sessions.end() && it->second == this) stack->data_sessions.erase(it);
    if (stack->data_session == this) stack->data_session = nullptr;
}

void SessionCore::set_current_cursor(Table_Object* cursor, CursorLayout const* layout) noexcept {
    cursor_ = cursor;
    cursor_layout_ = layout;
    // A session that is not the stack's current one just stores the pair.
    if (stack != nullptr && stack->data_session == this) refresh_current_table_layout(stack);
}

Object* SessionCore::cursor_object_of_alias(unsigned) const { return nullptr; }

Table_Object* SessionCore::select_file(VmStack*, Variant const* value) {
    // Only a string argument can be named in the error; a number is reported without detail.
    if (value->is_string()) throw RuntimeError(error_alias_not_found, String(*value));
    throw RuntimeError(error_alias_not_found);
}

}  // namespace tarvokit
