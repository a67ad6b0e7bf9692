// HTTP.HEADER(line [, replace]): hands a header line to the host's screen.
// The console screen ignores it; the CGI screen keeps one line per header
// name and sends them before the first output. The result stays .F..
#include "services/service_state.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

void http_header(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String line = VarGetString(Param(stack, 1));
    bool replace = argc < 2 || bool(*Param(stack, 2));
    stack->services->screen->header(ScrHeaderLine, line, replace);
    VarSetFalse(result);
}

}  // namespace tarvokit
