// The error dialog of programs that belong to a module: the report of an
// uncaught error, the Cancel/Retry/Ignore question, and the stack trace.
#include <cstdio>
#include <string>

#include "program/program.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "text/utf8_steps.h"
#include "vm/error_handling.h"
#include "vm/module.h"
#include "vm/vm_stack.h"


namespace tarvokit {
namespace {

// Builds the text lines that describe an uncaught error and prints them on the stack's screen,
// followed by a question or by a stack trace. The line builders share one path: place_of collects
// where a frame stands, format lays out the text, and cut_utf8 bounds its length in bytes. Without
// a screen nothing is printed, and the question is answered with cancel.
constexpr size_t error_line_limit = 1024;
constexpr size_t location_line_limit = 8192;
constexpr size_t trace_line_limit = 2048;

// At most `limit` bytes of the text, ending on a character boundary.
String cut_utf8(std::string const& text, size_t limit) {
    return String::fromBytes(text.data(), utf8_cut(text.data(), text.size(), limit), Charset::utf8);
}

// The first snprintf only measures, the second writes; size + 1 leaves room for the terminating
// null. The arguments go through C varargs, so strings must be passed as c_str().
std::string format(char const* pattern, auto... args) {
    int n = std::snprintf(nullptr, 0, pattern, args...);
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, args...);
    return out;
}

// Holds its own copies of the names, so the c_str() pointers given to format stay valid as long as
// the struct lives.
struct frame_place_st {
    std::string module;
    std::string program;
    int32_t line = 0;
    int32_t column = 0;
};

frame_place_st place_of(VmFrame const* frame) {
    frame_place_st p;
    Program const* program = frame->program;
    if (program->module != nullptr) p.module = program->module->name.u8str();
    p.program = program->name.size() != 0 ? program->name.u8str() : "<anonymous>";
    // Without debug data or a current operation, line and column keep their initial 0.
    if (program->debug != nullptr && frame->pc != nullptr) {
        // Operations without a recorded location print line 0, column 0.
        if (auto const* where = program->debug->location_of(program->index_of(frame->pc))) {
            p.line = where->start.line;
            p.column = where->start.column;
        }
    }
    return p;
}

}  // namespace

String error_report_line(int32_t number, String const& message) {
    return cut_utf8(format("%s %d - %s", "(Runtime error)", number, message.u8str().c_str()),
                    error_line_limit);
}

String error_location_line(VmFrame const* frame) {
    frame_place_st p = place_of(frame);
    return cut_utf8(format(" in %s, line %d, column %d, program %s", p.module.c_str(), p.line,
                           p.column, p.program.c_str()),
                    location_line_limit);
}

String stack_trace_line(uint64_t number, VmFrame const* frame) {
    frame_place_st p = place_of(frame);
    // The number is padded to three digits: 7 prints as #007, and 1234 prints in full.
    return cut_utf8(format(" #%03llu in %s, line %u, column %u, program %s",
                           static_cast<unsigned long long>(number), p.module.c_str(),
                           static_cast<unsigned>(p.line), static_cast<unsigned>(p.column),
                           p.program.c_str()),
                    trace_line_limit);
}

int report_error_and_ask(VmStack* stack) {
    Screen* screen = stack->screen();
    // With no screen there is nobody to ask, so the caller gets the cancel answer at once.
    if (screen == nullptr) return button_cancel;
    screen->errendl(error_report_line(stack->last_error.number, stack->last_error.message));
    screen->errendl(error_location_line(stack->frame));
    screen->errendl();
    return screen->msgbox(String(), String(), button_cancel + button_retry + button_ignore,
                          button_cancel, 1);
}

void print_stack_trace(VmStack* stack) {
    Screen* screen = stack->screen();
    if (screen == nullptr) return;
    screen->errendl(String("(Stack trace)"));
    // Walks from the running frame outward to its callers, so the innermost frame is printed
    // first.
    for (VmFrame const* f = stack->frame; f != nullptr; f = f->previous)
        screen->errendl(stack_trace_line(f->depth, f));
    screen->errendl();
}

}  // namespace tarvokit
