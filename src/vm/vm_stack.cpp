// VmStack: construction and teardown of a thread's execution state.
#include "vm/vm_stack.h"

#include "tables/data_session.h"

namespace tarvokit {

VmStack::VmStack(Runtime* runtime_)
    : runtime(runtime_), data_session(nullptr), pending_throw(nullptr, 0, 0) {
    data_session = new DataSession_Object(1);
    data_sessions.emplace(data_session->session_id, data_session);
}

VmStack::~VmStack() {
    pending_throw.value.release(this);
    error_records.clear();
    for (auto& entry : data_sessions) delete entry.second;
}

}  // namespace tarvokit
