// The two records that carry language values through error handling: the
// THROW interruption and the per-error record AERROR() reports.
#pragma once

#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"

namespace tarvokit {

struct VmFrame;

// THROW: the thrown value travels to the frame whose TRY block holds the
// handler. Copies acquire the value; like Variant it has no assignment
// operator (its value is replaced through Variant::assign); the destructor
// releases the value without a stack.
class TARVOKIT_API RuntimeThrow : public RuntimeInterrupt {
public:
    RuntimeThrow(VmFrame const* frame, uint32_t symbol, int64_t target) noexcept;
    RuntimeThrow(RuntimeThrow const&) = default;
    RuntimeThrow& operator=(RuntimeThrow const&) = delete;
    ~RuntimeThrow() override;

    Variant value;          // the exception object, .F. until THROW stores it
    VmFrame const* frame;   // compared, never dereferenced
    uint32_t symbol;        // the CATCH ... TO variable
    int64_t target;         // operation index where the handler continues
};

// One handled error as AERROR() reports it: the number, the message, the
// parameter and four further values (.F. here). Owns its values; moving
// leaves the source all .F.
class TARVOKIT_API Error {
public:
    Error(int64_t number, String message, String parameter);
    Error(Error&& other) noexcept;
    Error(Error const&) = delete;
    Error& operator=(Error const&) = delete;
    ~Error();  // releases the values from the last to the first

    static constexpr size_t value_count = 7;
    Variant values[value_count];
};

}  // namespace tarvokit
