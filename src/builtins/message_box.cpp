// MESSAGEBOX(text [, type [, title [, timeout]]]): a dialog through the
// screen. The low four bits of the type choose the buttons, bit 256 or 512
// the second or third as the default; the answer is the pressed button's
// number (OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No 7).
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

struct Dialog {
    int buttons[3];  // in the order they are shown; 0 past the last
};

Dialog const dialogs[6] = {
    {{MsgBoxOk, 0, 0}},
    {{MsgBoxOk, MsgBoxCancel, 0}},
    {{MsgBoxAbort, MsgBoxRetry, MsgBoxIgnore}},
    {{MsgBoxYes, MsgBoxNo, MsgBoxCancel}},
    {{MsgBoxYes, MsgBoxNo, 0}},
    {{MsgBoxRetry, MsgBoxCancel, 0}},
};

int answer_number(int button) {
    switch (button) {
    case MsgBoxOk: return 1;
    case MsgBoxCancel: return 2;
    case MsgBoxAbort: return 3;
    case MsgBoxRetry: return 4;
    case MsgBoxIgnore: return 5;
    case MsgBoxYes: return 6;
    case MsgBoxNo: return 7;
    default: throw RuntimeError(error_feature_not_available);
    }
}

}  // namespace

void messagebox(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String text = VarGetString(Param(stack, 1));
    int type = argc >= 2 ? VarGetInt(Param(stack, 2)) : 0;
    String title = argc >= 3 ? VarGetString(Param(stack, 3)) : String("");
    int kind = type & 15;
    Dialog const& dialog = dialogs[kind < 6 ? kind : 0];
    int buttons = dialog.buttons[0] | dialog.buttons[1] | dialog.buttons[2];
    int position = (type & 512) ? 2 : (type & 256) ? 1 : 0;
    int default_button = dialog.buttons[position];
    int pressed = stack->screen()->msgbox(title, text, buttons, default_button, 0);
    result->set_integer(answer_number(pressed));
}

}  // namespace tarvokit
