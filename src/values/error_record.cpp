// RuntimeThrow and the Error record.
#include "tarvokit/error_record.h"

#include <cstring>

namespace tarvokit {

RuntimeThrow::RuntimeThrow(VmFrame const* frame_, uint32_t symbol_, int64_t target_) noexcept
    : RuntimeInterrupt(InterruptThrow), frame(frame_), symbol(symbol_), target(target_) {}

RuntimeThrow::~RuntimeThrow() = default;

Error::Error(int64_t number, String message, String parameter) {
    values[0].set(integer_type_st{number});
    values[1].set(message);
    values[2].set(parameter);
}

// Each Variant is moved by its raw bytes, so what it holds changes owner without a copy.
Error::Error(Error&& other) noexcept {
    for (size_t k = 0; k < value_count; ++k) {
        std::memcpy(static_cast<void*>(&values[k]), static_cast<void const*>(&other.values[k]),
                    sizeof(Variant));
        // The source's destructor still releases its slots, so the old tag must go or both records
        // would release the same contents.
        other.values[k].type = type_false;
    }
}

Error::~Error() {
    // Releases the last value first; testing before the decrement lets unsigned k reach 0.
    for (size_t k = value_count; k-- > 0;) values[k].release(nullptr);
}

}  // namespace tarvokit
