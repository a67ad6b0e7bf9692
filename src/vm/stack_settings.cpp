// The value layer's view of the running program (values/session_settings.h):
// the runtime's date formatters for the current session's settings. The
// settings themselves the stack's value context points at directly.
#include "values/session_settings.h"

#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

class RuntimeDateFormats final : public SessionDateFormats {
public:
    date_format_st date_format(VmStack* stack, SessionSettings const& s) const override {
        TARVOKIT_ASSERT(stack->vm != nullptr);
        return stack->services->dateFormat(s.date_format, s.century, s.mark);
    }

    datetime_format_st datetime_format(VmStack* stack, SessionSettings const& s) const override {
        TARVOKIT_ASSERT(stack->vm != nullptr);
        return stack->services->dateTimeFormat(s.date_format, s.century, s.mark, s.hours,
                                              s.seconds, ", ", ":");
    }
};

constinit RuntimeDateFormats const formats_of_runtime;

}  // namespace

SessionDateFormats const& runtime_date_formats = formats_of_runtime;

}  // namespace tarvokit
