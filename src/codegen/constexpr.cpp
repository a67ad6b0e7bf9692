// Compile-time constant evaluation: constant code is run once on the
// compiling stack, with its output discarded, and replaced by one constant
// operation holding the value.
#include "codegen/codegen.h"
#include "codegen/linker.h"
#include "codegen/silent_screen.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "vm/interpreter.h"
#include "vm/module.h"
#include "vm/screen_swap.h"

namespace tarvokit {

namespace {

// The module every compile-time program is linked against.
Module* evaluator_module() {
    static Module module(String("<____compiletime_eval_constexpr>"));
    return &module;
}

}  // namespace

void ____compiletime_eval_constexpr(document_location_st const& location,
                                    CompiledCodeCollection* code, CompiledCodeCollection* target,
                                    CodePath& path, compiler_type_info_st* result, VmStack* stack,
                                    Variant* value) {
    Compiler* compiler = path.compiler;
    // Code compiled after an error may lack the operations of a part that
    // failed; it never runs. The build fails on the error already recorded.
    if (compiler->has_errors()) {
        code->drop_from(0);
        return;
    }
    Module* module = evaluator_module();
    code->push_back(location, new VmOpReturnValue());
    Program* program = Compiler::create_program(String("__constexpr"), code, locals_map(), 0,
                                                *result, nullptr);
    SilentScreen silent;
    ScreenSwap swap(stack, &silent);
    try {
        LinkerInfo info{stack->vm};
        link_program(info, program, module);
        execute_program(stack, 0, false, program, value);
        compile_const_generic(location, value, target, path, result);
    } catch (RuntimeError const& e) {
        compiler->error(e.number, location);
    } catch (...) {
        delete program;
        throw;
    }
    delete program;
}

void compile_operand_folded(Operand const* operand, CompiledCodeCollection* collection,
                            CodePath& path, compiler_type_info_st* result) {
    compiler_type_info_st info{0, false, -1};
    size_t mark = collection->size();
    compile_operand(operand, false, true, collection, path, &info);
    if (info.is_constant && collection->size() - mark > 1) {
        CompiledCodeCollection scratch(collection->owner);
        collection->split_to(mark, &scratch);
        Variant value;
        ____compiletime_eval_constexpr(operand->location, &scratch, collection, path, result,
                                       path.compiler->stack, &value);
        value.release(path.compiler->stack);
        return;
    }
    *result = info;
}

}  // namespace tarvokit
