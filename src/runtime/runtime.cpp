// Construction and destruction of the Runtime.
#include "runtime/runtime.h"

#include "runtime/runtime_data.h"
#include "tarvokit/trace.h"

namespace tarvokit {

// Creates and deletes the RuntimeData a Runtime owns, and draws stack ids from its atomic counter.
Runtime::Runtime(Screen* screen) : screen(screen), data(new RuntimeData) {
    TARVOKIT_TRACE();
}

Runtime::~Runtime() {
    TARVOKIT_TRACE();
    delete data;
}

uint64_t Runtime::create_stack_id() {
    // Relaxed order suffices: only the number's uniqueness matters.
    return data->next_stack_id.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tarvokit
