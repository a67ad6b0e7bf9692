// The stack reports: PROGRAM() and ASTACKINFO(). Both walk the frames of the
// calling stack; depth 1 is the outermost frame.
#include <cstdint>
#include <vector>

#include "builtins/path_text.h"
#include "codegen/program.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/module.h"
#include "vm/vm_frame.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {
constexpr size_t stack_info_columns = 6;

// A function or method by its own name; a main part by its file's stem.
String program_name(Program const* program) {
    if (program->name.size() > 0) return program->name;
    if (program->module != nullptr) return juststem(program->module->name);
    return String("");
}

String module_name(Program const* program) {
    return program->module != nullptr ? program->module->name : String("");
}

// The source line of the operation the frame is at; 0 without a record.
int64_t frame_line(VmFrame const* frame) {
    Program const* program = frame->program;
    if (program->debug == nullptr || frame->pc == nullptr) return 0;
    document_location_st const* at = program->debug->location_of(program->index_of(frame->pc));
    return at != nullptr ? at->start.line : 0;
}

// The frame at `depth` (1 to the current depth).
VmFrame const* frame_at(VmStack* stack, uint64_t depth) {
    VmFrame const* frame = stack->frame;
    while (frame != nullptr && frame->depth > depth) frame = frame->previous;
    return frame;
}

}  // namespace

// PROGRAM([level]): a name, or the current depth for a negative level.
void program(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    int64_t level = 0;
    if (argc >= 1) {
        Variant const* v = Param(stack, 1);
        if (v->type == type_pointer) v = v->pointer_target();
        level = VarGetInt64(v);
        if (level < INT32_MIN || level > INT32_MAX) throw RuntimeError(error_numeric_overflow);
    }
    VmFrame const* current = stack->frame;
    if (current == nullptr) {
        result->set(String(""));
        return;
    }
    if (level < 0) {
        result->set_integer(static_cast<int64_t>(current->depth));
        return;
    }
    if (level == 0) {
        result->set(program_name(current->program));
        return;
    }
    if (static_cast<uint64_t>(level) > current->depth) {
        result->set(String(""));
        return;
    }
    result->set(program_name(frame_at(stack, static_cast<uint64_t>(level))->program));
}

// ASTACKINFO(array): one row per frame, outermost first: level, module,
// program, module, line, .NULL..
void astackinfo(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant* target = Param(stack, 1);
    if (target->type == type_pointer) target = target->pointer_target();
    if (target->type != type_array) throw RuntimeError(error_invalid_argument);
    std::vector<VmFrame const*> frames;
    for (VmFrame const* f = stack->frame; f != nullptr; f = f->previous) frames.push_back(f);
    size_t rows = frames.size();
    Array* a = VarDimArray(stack, target, rows, stack_info_columns);
    for (size_t row = 1; row <= rows; ++row) {
        VmFrame const* f = frames[rows - row];
        WriteArrayItem(stack, a, row, 1)->set_integer(static_cast<int64_t>(row));
        WriteArrayItem(stack, a, row, 2)->set(module_name(f->program));
        WriteArrayItem(stack, a, row, 3)->set(program_name(f->program));
        WriteArrayItem(stack, a, row, 4)->set(module_name(f->program));
        WriteArrayItem(stack, a, row, 5)->set_integer(frame_line(f));
        WriteArrayItem(stack, a, row, 6)->set_null();
    }
    result->set_integer(static_cast<int64_t>(rows));
}

}  // namespace tarvokit
