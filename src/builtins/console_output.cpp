// The print statements ? and ??, and the statements that hand the screen
// its dialogs: CLEAR, WAIT, BROWSE and MODIFY COMMAND.
//
// Output goes to the stack's screen (a swapped-in screen while compiling).
// The print statements hold the screen's output lock for the whole
// statement, so the values of one statement are never interleaved with
// another thread's output.
#include "services/canonical_path.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "values/value_text.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// The values as text under the session's regional settings, a blank
// between two when SET SPACE is on.
void print_values(VmStack* stack, uint64_t argc, bool end_line) {
    static String const blank(" ");
    Screen* screen = stack->screen();
    ScreenOutputLock lock(screen);
    for (uint64_t i = 1; i <= argc; ++i) {
        if (i > 1 && stack->space_on)
            screen->out(blank);
        screen->out(display_text(*Param(stack, i), stack));
    }
    if (end_line)
        screen->outendl();
}

}  // namespace

void void_stackcall_echo_linefeed(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    print_values(stack, argc, true);
}

void void_stackcall_echo(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    print_values(stack, argc, false);
}

void void_stackcall_clear(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    stack->screen()->clear();
}

// WAIT, BROWSE and MODIFY COMMAND leave their own arguments on the stack
// for a screen that implements them; the others raise 1001.
void void_stackcall_wait(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    stack->screen()->wait(stack);
}

void void_stackcall_browse(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    stack->screen()->browse(stack);
}

void void_stackcall_modify_command(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    String name = argc >= 1 ? file_name_text(VarGetString(Param(stack, 1))) : String();
    stack->screen()->modify_command(stack, name);
}

}  // namespace tarvokit
