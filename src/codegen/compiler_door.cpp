// The code generator's side of CompilerHost: macro statements, expression
// texts, Operand expressions and program files, each built through the
// build front door (BuildInput).
#include "codegen/compiler_door.h"

#include "codegen/build_input.h"
#include "codegen/module_files.h"
#include "vm/compiler_host.h"

namespace tarvokit {
namespace {

class CodeGenerator final : public CompilerHost {
public:
    // Run in place: compiled for the running frame's module, every
    // operation located at the operation that runs it.
    Program* compile_statement_text(VmStack* stack, String const& text,
                                    document_location_st const* location) override {
        BuildInput input(stack);
        input.set_module_context_from_frame(stack);
        return input.build_program(text, location);
    }

    Program* compile_expression(VmStack* stack, String const& text) override {
        Program const* program = nullptr;
        tarvokit::compile_expression(stack, text, &program);
        return const_cast<Program*>(program);
    }

    Program* compile_operand_expression(VmStack* stack, String const& text) override {
        BuildInput input(stack);
        Program const* program = nullptr;
        input.build_expression(text, &program);
        return const_cast<Program*>(program);
    }

    ModuleDomain* load_program_file(String const& name, VmStack* stack) override {
        return load_module_domain(name, stack);
    }
};

}  // namespace

CompilerHost& code_generator() {
    static CodeGenerator generator;
    return generator;
}

}  // namespace tarvokit
