// Runtime errors in running programs: what a frame does with the error it
// intercepted (CATCH, resume after the dialog, or propagate), the CATCH
// search shared with THROW, and the error dialog.
#pragma once

#include <cstdint>

#include "tarvokit/variant.h"

namespace tarvokit {

class VmStack;
struct VmFrame;

// The answer of the handling when a CATCH matched.
struct how_to_handle_st {
    Variant exception;             // the Exception object built for the error
    int64_t handler = 0;           // position of the CATCH block's first operation
    VmFrame const* frame = nullptr;  // the frame whose TRY matched
    uint32_t symbol = 0;           // the CATCH TO variable, 0 when none
};

enum RuntimeErrorRecovery : int32_t {
    recovery_propagate = 0,
    recovery_resume = 1,
    recovery_catch = 2,
};

// Decides for the error in the stack's last_error.
RuntimeErrorRecovery handle_exception(VmStack* stack, how_to_handle_st& h);

// The CATCH search, innermost frame first; WHEN conditions receive the
// exception object.
bool find_handler(VmStack* stack, Variant* exception, VmFrame const** frame, int64_t* handler,
                  uint32_t* symbol);

// Screen answers of the dialog.
enum DialogButton : int {
    button_cancel = 8,
    button_retry = 32,
    button_ignore = 64,
};

// Prints the error of the running frame (two lines and an empty one) and
// asks Cancel, Retry or Ignore; returns the screen's answer.
int report_error_and_ask(VmStack* stack);
// "(Stack trace)" with one line per frame, innermost first.
void print_stack_trace(VmStack* stack);

// The exception objects: for an error (ErrorNo, Message, Detail), and for a
// THROWn value (UserValue). `out` must be cleared.
void make_error_exception(VmStack* stack, int32_t number, String const& message,
                          String const& detail, Variant* out);
void make_thrown_exception(VmStack* stack, Variant const* user_value, Variant* out);

}  // namespace tarvokit

namespace tarvokit {

// THROW: an exception object carrying the value goes to the matching CATCH
// (RuntimeThrow), or 2059 when none matches.
[[noreturn]] void vm_throw_value(VmStack* stack, Variant const* value);

}  // namespace tarvokit

namespace tarvokit {

// The texts of the dialog (UTF-8, cut at 1,024, 8,192 and 2,048 bytes).
String error_report_line(int32_t number, String const& message);
String error_location_line(VmFrame const* frame);
String stack_trace_line(uint64_t number, VmFrame const* frame);

}  // namespace tarvokit
