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
#include "tarvokit/runtime_error.h"

namespace tarvokit {

class DataSession_Object;
class Runtime;

class VmStack {
public:
    // A new stack with a data session of its own as the current one.
    explicit VmStack(Runtime* runtime);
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
};

}  // namespace tarvokit
