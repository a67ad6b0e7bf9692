// CONCAT(): joins its character arguments into one text; any .NULL.
// argument, also through a reference, gives .NULL. The compiler calls it to
// join the pieces of a runtime macro.
#include "builtins/null_argument.h"
#include "tarvokit/concat.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {

void concat(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    for (uint64_t i = 1; i <= argc; ++i)
        if (is_null_argument(Param(stack, i))) {
            result->set_null();
            return;
        }
    Concat joined;
    for (uint64_t i = 1; i <= argc; ++i) joined.append(VarGetString(Param(stack, i)));
    result->set_string(joined.to_string(false));
}

}  // namespace tarvokit
