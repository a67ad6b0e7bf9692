// The interpreter's entry points: running a program with a frame of its
// own, running operations on the current frame, and the pieces of the
// calling convention shared with built-ins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codegen/program.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// Deepest nesting of frames; the next call raises 103.
inline constexpr uint64_t max_frame_depth = 128;
// Deepest nesting of macro statements run by RUN_STATEMENT_TEXT.
inline constexpr uint32_t max_statement_text_depth = 128;

// Runs the operations from *pc until one returns (RETURN_VALUE,
// RETURN_POINTER, RETURN, LEAVE), moving *pc as it goes; return operations
// write *result.
void vm_execute_opcode(VmStack* stack, VmOp const* const*& pc, Variant* result);

// Calls `program` with the top argc slots (argc + 1 with extra_slot) as its
// first frame slots, in a frame of its own; the value goes to *result.
void execute_program(VmStack* stack, size_t argc, bool extra_slot, Program const* program,
                     Variant* result);

// Runs a program on the running frame's registers (or the stack's, with no
// frame), intercepting nothing.
void run_program_code(VmStack* stack, Program const* program, Variant* result);

// Releases the top n slots (value and state) and pops them.
inline void pop_arguments(VmStack* stack, size_t n) {
    Memvar* sp = stack->esp;
    for (size_t i = 0; i < n; ++i) {
        sp[i].value.release(stack);
        sp[i].state = memvar_undefined;
    }
    stack->esp = sp + n;
}

// The native argument window of a built-in call, put back when it ends.
class NativeWindowScope {
public:
    NativeWindowScope(VmStack* stack, void* base, uint64_t count) noexcept
        : stack_(stack), base_(stack->window_base), count_(stack->window_count) {
        stack->window_base = base;
        stack->window_count = count;
    }
    ~NativeWindowScope() {
        stack_->window_base = base_;
        stack_->window_count = count_;
    }
    NativeWindowScope(NativeWindowScope const&) = delete;
    NativeWindowScope& operator=(NativeWindowScope const&) = delete;

private:
    VmStack* stack_;
    void* base_;
    uint64_t count_;
};

// Built-in calls with the arguments on top of the stack: with a result slot
// just above them (CALL_NATIVE), or without (CALL_NATIVE_VOID). The
// arguments stay for the caller.
void call_native(VmStack* stack, native_function fn, size_t argc, Memvar* result_slot);
void call_native_void(VmStack* stack, native_statement fn, size_t argc);

// The late call by name (CALL_BY_NAME): argc arguments on top, the result
// slot above.
void call_by_name(VmStack* stack, uint32_t symbol, size_t argc, Memvar* result_slot);

// Element access with the subscripts (and, writing, the value below them) on
// top of the stack.
void read_array_item(VmStack* stack, size_t n, Variant* container, Variant* result);
void write_array_item(VmStack* stack, size_t n, Variant* container);

// Compiles the text of a macro statement (RUN_STATEMENT_TEXT) for the
// running frame; `location` stands for the text's own positions (null
// without a frame). Installed by the build front door; without it
// RUN_STATEMENT_TEXT raises 1001.
using statement_text_compiler = Program* (*)(VmStack* stack, String const& text,
                                             document_location_st const* location);
extern statement_text_compiler vm_statement_text_compiler;

// Reads of table fields, installed by the table engine: a field of the
// table named by the symbol (false when it has none), and field n.
using table_field_by_name_reader = bool (*)(VmStack* stack, Table_Object* table, uint32_t symbol,
                                            Variant* out);
using table_field_by_index_reader = void (*)(VmStack* stack, Table_Object* table, uint16_t field,
                                             Variant* out);
extern table_field_by_name_reader vm_table_field_by_name;
extern table_field_by_index_reader vm_table_field_by_index;

}  // namespace tarvokit
