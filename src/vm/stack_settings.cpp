// The value layer's view of the running program (values/session_settings.h):
// the current data session's SET values and the runtime's date formatters.
#include "values/session_settings.h"

#include "services/runtime.h"
#include "tarvokit/trace.h"
#include "vm/session_core.h"
#include "vm/vm_stack.h"

namespace tarvokit {

SessionSettings const& session_settings(VmStack const* stack) {
    TARVOKIT_ASSERT(stack != nullptr && stack->data_session != nullptr);
    return *stack->data_session;
}

date_format_st session_date_format(VmStack* stack) {
    SessionSettings const& s = session_settings(stack);
    TARVOKIT_ASSERT(stack->runtime != nullptr);
    return stack->runtime->dateFormat(s.date_format, s.century, s.mark);
}

datetime_format_st session_datetime_format(VmStack* stack) {
    SessionSettings const& s = session_settings(stack);
    TARVOKIT_ASSERT(stack->runtime != nullptr);
    return stack->runtime->dateTimeFormat(s.date_format, s.century, s.mark, s.hours, s.seconds,
                                          ", ", ":");
}

}  // namespace tarvokit
