// DataSession_Object: a data session and its per-session settings; the
// factory of the class "Session" and its member DataSessionId.
#include "tables/data_session.h"

#include "objects/member_part.h"
#include "vm/vm_stack.h"

namespace tarvokit {

DataSession_Object::DataSession_Object(VmStack* stack, Class* cls)
    : Object(cls), id(stack->next_session_id++), stack(stack) {
    stack->data_sessions.emplace(id, this);
}

DataSession_Object::~DataSession_Object() {
    if (stack == nullptr) return;
    auto it = stack->data_sessions.find(id);
    if (it != stack->data_sessions.end() && it->second == this) stack->data_sessions.erase(it);
    if (stack->data_session == this) stack->data_session = nullptr;
}

Object* create_data_session(VmStack* stack, Class* cls) { return new DataSession_Object(stack, cls); }

void session_DataSessionId_read(VmStack* stack, size_t, Variant* result) {
    result->set_integer(member_part<DataSession_Object>(stack)->id);
}

}  // namespace tarvokit
