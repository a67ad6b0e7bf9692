// VmStack: the execution state of one thread of the virtual machine.
//
// Built so far: the data sessions made on the stack with the current one,
// the error slot that keeps the last handled error (read back by
// GetLastError and GetLastErrorMessage), the records of handled errors that
// AERROR() reports, and the pending THROW. The value slots, frames and
// memory variables join it with the interpreter.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tarvokit/error_record.h"
#include "tarvokit/object.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

class DataSession_Object;
class Object;
class Runtime;

// One 48-byte value slot: the value, then its declaration state.
struct Memvar {
    Variant value;
    uint8_t state;
};

class VmStack {
public:
    // A new stack with `slot_count` value slots and a data session of its
    // own as the current one.
    explicit VmStack(Runtime* runtime, size_t slot_count = 4096);
    ~VmStack();
    VmStack(VmStack const&) = delete;
    VmStack& operator=(VmStack const&) = delete;

    Runtime* runtime;
    // The native argument window of the running built-in: argument i (from
    // 1) is the i-th 48-byte value slot below window_base (Param, Pointer).
    void* window_base = nullptr;
    uint64_t window_count = 0;
    std::unordered_map<int32_t, DataSession_Object*> data_sessions;  // owned
    DataSession_Object* data_session;  // the current one
    RuntimeError error;                // starts as the empty error
    std::vector<Error> error_records;
    RuntimeThrow pending_throw;        // value .F. until a THROW is parked here

    // ---- object model: identity, value slots, member context ----
    uint64_t id;  // from 1; objects made here carry it
    // Slots grow downward: esp is the top value, one past the end when empty.
    Memvar* slots;
    Memvar* esp;
    uint64_t slot_count;
    // The member that is running: the object, the part that holds the
    // member, its symbol and the MemberAccessMode.
    Object* this_object = nullptr;
    Object* class_part = nullptr;
    uint32_t member_symbol = 0;
    uint32_t access_mode = 0;
    int32_t next_session_id = 1;  // DataSessionId of the next session made here
    object_ptr<Object>* session_holder = nullptr;  // keeps the stack's own session
};

}  // namespace tarvokit
