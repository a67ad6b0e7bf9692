// What value operations read from the running program: the SET values of
// the stack's current data session and the runtime's date formatters.
//
// The value layer declares them as a ValueContext, which the virtual
// machine's stack derives from first (vm/vm_stack.h): a VmStack's address
// is its context's, so value code reaches the settings by one inline load
// without knowing the stack. The stack keeps `settings` pointing at its
// current session; the formatters, which only the runtime has, come
// through the SessionDateFormats interface (vm/stack_settings.cpp). So
// nothing here reaches into the layers above.
#pragma once

#include <cstdint>

#include "tarvokit/trace.h"
#include "values/date_format.h"

namespace tarvokit {

class VmStack;

// The SET values kept per data session (a data session is one of these).
struct SessionSettings {
    bool exact = false;             // SET EXACT
    char32_t point = U'.';          // SET POINT
    char point_bytes[8] = ".";      // the point as NUL-terminated UTF-8
    bool point_is_ascii = true;     // the point is one ASCII byte
    char32_t separator = U',';      // SET SEPARATOR
    int decimals = 2;               // SET DECIMALS
    DateTimeFormat date_format = DateFormatAmerican;  // SET DATE
    bool century = false;           // SET CENTURY
    char mark[8] = "/";             // SET MARK, NUL-terminated
    int hours = 12;                 // SET HOURS
    bool seconds = true;            // SET SECONDS
};

// The runtime's cached formatters for a session's date settings.
class SessionDateFormats {
public:
    virtual date_format_st date_format(VmStack* stack, SessionSettings const& settings) const = 0;
    virtual datetime_format_st datetime_format(VmStack* stack,
                                               SessionSettings const& settings) const = 0;

protected:
    ~SessionDateFormats() = default;
};

// The value layer's view of a stack.
struct ValueContext {
    SessionSettings const* settings = nullptr;         // of the current data session
    SessionDateFormats const* date_formats = nullptr;  // of the stack's runtime
};

// The context a stack starts with (VmStack derives from ValueContext first
// and has no virtual functions; its constructor checks the address).
inline ValueContext const* value_context(VmStack const* stack) noexcept {
    return reinterpret_cast<ValueContext const*>(stack);
}

// The settings of the stack's current data session.
inline SessionSettings const& session_settings(VmStack const* stack) {
    TARVOKIT_ASSERT(stack != nullptr && value_context(stack)->settings != nullptr);
    return *value_context(stack)->settings;
}

// The runtime's formatters for the current session's date settings.
inline date_format_st session_date_format(VmStack* stack) {
    ValueContext const* context = value_context(stack);
    TARVOKIT_ASSERT(context->date_formats != nullptr);
    return context->date_formats->date_format(stack, session_settings(stack));
}

inline datetime_format_st session_datetime_format(VmStack* stack) {
    ValueContext const* context = value_context(stack);
    TARVOKIT_ASSERT(context->date_formats != nullptr);
    return context->date_formats->datetime_format(stack, session_settings(stack));
}

}  // namespace tarvokit
