// Console programs and command lines: RUN, SYSTEM(), EXEC(), PARSEARGS()
// and ESCAPEARG(). The program starts without a shell in between; the
// command line is split by the quoting rules of Windows command lines.
#include <list>

#include "services/console_command.h"
#include "services/file_handle.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// The character set named by argument i; UTF-8 when it is missing or names
// none.
Charset const* charset_argument(VmStack* stack, uint64_t argc, size_t i) {
    if (argc < i) return Charset::utf8;
    Variant const* v = Param(stack, i);
    if (!v->is_string()) return Charset::utf8;
    Charset const* cs = get_charset_by_name(VarGetString(v));
    return cs ? cs : Charset::utf8;
}

// Stores an integer in the variable passed by reference as argument i.
void store_by_reference(VmStack* stack, uint64_t argc, size_t i, int value) {
    if (argc < i || Param(stack, i)->type != type_pointer) return;
    Variant* target = Pointer(stack, i);
    ReleaseVar(stack, target);
    VarSetInt(target, value);
}

// The last line, or the empty string in the runtime's default charset.
void set_last_line(VmStack* stack, std::list<String> const& lines, Variant* result) {
    if (!lines.empty()) {
        VarSetString(result, lines.back());
        return;
    }
    Charset const* cs = stack->services->default_charset;
    VarSetString(result, String::fromBytes("", 0, cs ? cs : Charset::utf8));
}

// The strings as a one-dimensional array in `v` (or its reference's target).
void store_lines(VmStack* stack, Variant* v, std::list<String> const& lines) {
    Array* a = VarDimArray(stack, v, lines.size());
    size_t row = 1;
    for (String const& line : lines) VarSetString(WriteArrayItem(stack, a, row++, 0), line);
}

}  // namespace

// RUN command: the child shares the console; its exit code is dropped.
void void_stackcall_run(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    run_console_command(stack->services, stack->screen(), VarGetString(Param(stack, 1)));
}

// SYSTEM(command [, @exitcode [, charset]]): every line echoed, the last
// non-empty one answered.
void system(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    std::list<String> lines;
    int code = run_capture_console_command(stack->services, stack->screen(),
                                           VarGetString(Param(stack, 1)), lines,
                                           LinesSkipEmpty | LinesKeepLast,
                                           charset_argument(stack, argc, 3));
    store_by_reference(stack, argc, 2, code);
    set_last_line(stack, lines, result);
}

// EXEC(command [, @lines [, @exitcode [, charset]]]): nothing echoed, every
// line kept.
void exec(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    std::list<String> lines;
    int code = run_capture_console_command(stack->services, stack->screen(),
                                           VarGetString(Param(stack, 1)), lines, LinesNoEcho,
                                           charset_argument(stack, argc, 4));
    if (argc >= 2) store_lines(stack, Param(stack, 2), lines);
    store_by_reference(stack, argc, 3, code);
    set_last_line(stack, lines, result);
}

// PARSEARGS(text, @array): the arguments of the command line; their count.
void _argvify(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String text = VarGetString(Param(stack, 1));
    std::list<String> args;
    argvify(text, &args, text.get_charset());
    store_lines(stack, Param(stack, 2), args);
    result->set_integer(static_cast<int64_t>(args.size()));
}

// ESCAPEARG(text): the text quoted as one command-line argument, in UTF-8.
void escapearg(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    VarSetString(result, quote_command_argument(VarGetString(Param(stack, 1))));
}

}  // namespace tarvokit
