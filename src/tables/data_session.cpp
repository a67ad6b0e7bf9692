// DataSession_Object: a data session and its per-session settings; the
// factory of the class "Session" and its member DataSessionId, and the
// session's end, which closes its tables.
#include "tables/data_session.h"

#include "vm/objects/member_part.h"
#include "vm/objects/object_ptr_members.h"
#include "vm/vm_stack.h"

namespace tarvokit {

DataSession_Object::DataSession_Object(VmStack* stack, Class* cls) : SessionCore(stack, cls) {}

// SessionCore then leaves the registry of the stack.
DataSession_Object::~DataSession_Object() {
    close_all();
    areas_.clear();
}

void DataSession_Object::destroy(VmStack* s) {
    Object::destroy(s);
    close_all();
    for (auto& area : areas_) area.second.release_internal(s);
    areas_.clear();
    if (s == nullptr || s != stack) return;
    s->data_sessions.erase(id);
    if (s->data_session == this) {
        Object* own = s->session_holder != nullptr ? s->session_holder->object : nullptr;
        s->data_session = own != this ? static_cast<SessionCore*>(own) : nullptr;
    }
}

// Every cursor's close, in ascending area order; a close that fails is
// left behind, the session ends anyway.
void DataSession_Object::close_all() noexcept {
    for (auto& area : areas_) {
        try {
            if (Table_Object* t = area.second.get()) t->close(true);
        } catch (...) {
        }
    }
    make_current(nullptr);
    open_files_.clear();
    aliases_.clear();
}

Object* create_data_session(VmStack* stack, Class* cls) { return new DataSession_Object(stack, cls); }

template class object_ptr<DataSession_Object>;
template class object_ptr<Table_Object>;

void session_DataSessionId_read(VmStack* stack, size_t, Variant* result) {
    result->set_integer(member_part<DataSession_Object>(stack)->id);
}

}  // namespace tarvokit
