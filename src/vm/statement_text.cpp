// RUN_STATEMENT_TEXT: a macro statement. The text on top of the stack is
// compiled for the running frame and run on it, so its locals and privates
// are the frame's; a RETURN with a value in the text returns from the enclosing
// program.
#include <cstring>
#include <memory>

#include "tarvokit/trace.h"
#include "vm/interpreter.h"
#include "vm/operations.h"

namespace tarvokit {
namespace {

class NestingScope {
public:
    explicit NestingScope(VmStack* stack) noexcept : stack_(stack) { ++stack->statement_text_depth; }
    ~NestingScope() { --stack_->statement_text_depth; }
    NestingScope(NestingScope const&) = delete;
    NestingScope& operator=(NestingScope const&) = delete;

private:
    VmStack* stack_;
};

}  // namespace

statement_text_compiler vm_statement_text_compiler = nullptr;

bool op_run_statement_text(VmStack* stack, Variant* result) {
    TARVOKIT_TRACE();
    Variant* top = &stack->esp->value;
    if (top->type != type_string) throw RuntimeError(error_operand_type_mismatch);
    document_location_st const* location = nullptr;
    if (VmFrame const* frame = stack->frame) {
        ProgramDebugInfo const* debug = frame->program->debug;
        if (debug != nullptr) location = debug->location_of(frame->program->index_of(frame->pc));
        if (location == nullptr) throw RuntimeError(error_recursive_macro_definition);
    }
    if (stack->statement_text_depth >= max_statement_text_depth) throw RuntimeError(error_nesting_level_exceeded);
    if (vm_statement_text_compiler == nullptr) throw RuntimeError(error_feature_not_available);
    String text = top->string();
    top->release(stack);
    ++stack->esp;

    NestingScope nesting(stack);
    std::unique_ptr<Program> program(vm_statement_text_compiler(stack, text, location));
    Variant r;
    VmOp const* const* pc = const_cast<VmOp const* const*>(program->code);
    try {
        vm_execute_opcode(stack, pc, &r);
    } catch (...) {
        r.release(stack);
        throw;
    }
    if ((*pc)->opcode == OP_RETURN) {
        r.release(stack);
        return false;
    }
    result->release(stack);
    std::memcpy(static_cast<void*>(result), static_cast<void const*>(&r), sizeof(Variant));
    r.type = type_false;
    return true;
}

}  // namespace tarvokit
