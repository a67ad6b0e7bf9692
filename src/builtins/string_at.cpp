// AT(): the 1-based character position of the n-th occurrence of one text
// in another, 0 when there is none (or n is negative); n = 0 is an error.
#include "builtins/null_argument.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {

void at(VmStack* stack, uint64_t argc, Variant* result) {
    for (uint64_t i = 1; i <= argc; ++i)
        if (is_null_argument(Param(stack, i))) {
            result->set_null();
            return;
        }
    String needle = VarGetString(Param(stack, 1));
    String haystack = VarGetString(Param(stack, 2));
    int64_t occurrence = argc >= 3 ? VarGetInt64(Param(stack, 3)) : 1;
    if (occurrence == 0) throw RuntimeError(error_invalid_argument);
    // A negative occurrence counts no match: it never matches.
    size_t position = 0, begin = 0, end = 0;
    if (occurrence < 0 || needle.size() == 0 ||
        !haystack.strstr(needle, &position, &begin, &end, static_cast<size_t>(occurrence - 1))) {
        result->set_integer(0);
        return;
    }
    result->set_integer(static_cast<int64_t>(position) + 1);
}

}  // namespace tarvokit
