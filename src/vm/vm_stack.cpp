// VmStack: construction and teardown of a thread's execution state.
#include "vm/vm_stack.h"

#include <atomic>

#include "objects/object_creation.h"
#include "tables/data_session.h"

namespace tarvokit {

namespace {

std::atomic<uint64_t> next_stack_id{1};

// The stack's own session: an object of the class "session" when the
// runtime has one, else a session of no class (a stack without runtime).
object_ptr<Object>* make_own_session(VmStack* stack) {
    if (getclass(stack, String("session")) != nullptr)
        return new object_ptr<Object>(CreateObject(stack, String("session"), nullptr, 0));
    return new object_ptr<Object>(new DataSession_Object(stack, nullptr));
}

}  // namespace

VmStack::VmStack(Runtime* runtime_, size_t slot_count_)
    : runtime(runtime_),
      data_session(nullptr),
      pending_throw(nullptr, 0, 0),
      id(next_stack_id.fetch_add(1)),
      slots(static_cast<Memvar*>(::operator new[](slot_count_ * sizeof(Memvar)))),
      esp(slots + slot_count_),
      slot_count(slot_count_) {
    for (size_t k = 0; k < slot_count; ++k) new (&slots[k]) Memvar{};
    session_holder = make_own_session(this);
    data_session = static_cast<DataSession_Object*>(session_holder->object);
}

VmStack::~VmStack() {
    pending_throw.value.release(this);
    error_records.clear();
    while (esp != slots + slot_count) {
        esp->value.release(nullptr);
        ++esp;
    }
    session_holder->release_internal(this);
    delete session_holder;
    // Sessions still held elsewhere forget this stack.
    for (auto& entry : data_sessions) entry.second->stack = nullptr;
    for (size_t k = 0; k < slot_count; ++k) slots[k].~Memvar();
    ::operator delete[](slots);
}

}  // namespace tarvokit
