// Construction and destruction of the Runtime.
#include "runtime/runtime.h"

#include "runtime/runtime_data.h"
#include "tarvokit/trace.h"

namespace tarvokit {

Runtime::Runtime(Screen* screen) : screen(screen), data(new RuntimeData) {
    TARVOKIT_TRACE();
}

Runtime::~Runtime() {
    TARVOKIT_TRACE();
    delete data;
}

}  // namespace tarvokit
