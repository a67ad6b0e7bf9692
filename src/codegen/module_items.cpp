// Function bodies and module items: FUNCTION and PROCEDURE at module level
// (the first of a name wins), and the module-item table build_module walks.
// Class bodies are compiled in class_items.cpp.
#include "codegen/module_items.h"

#include <vector>

#include "codegen/codegen.h"
#include "program/program.h"
#include "tarvokit/variant.h"
#include "vm/module.h"

namespace tarvokit {

// The body is built up in the Compiler that path carries, so the program has to be made from it
// before another call here or to compile_empty_function resets it.
UserFunction* compile_function(int mode, String const& name, StatementIter end,
                               StatementIter& pos, Module* module,
                               ptr_list<Definition> const* parameters, CodePath& path) {
    Compiler* compiler = path.compiler;
    compiler->reset(mode, false);
    compiler->unresolved_calls.clear();
    // A method starts with entry 1 in locals and marked declared; this comes after the reset and
    // before compile_program, so parameters and body are compiled with it in place.
    if (mode & MODE_METHOD) {
        compiler->locals.emplace(1u, 1u);
        path.declared[1u] = true;
    }
    std::vector<Definition*> list;
    if (parameters) list.assign(parameters->begin(), parameters->end());
    // A null parameter list stays null here, while an empty one is passed on as an empty list.
    compile_program(end, pos, parameters ? &list : nullptr, path);
    Program* program = Compiler::create_program(name, &compiler->code, compiler->locals,
                                                compiler->parameter_count, path.value_type,
                                                &compiler->unresolved_calls);
    // The count is known once the body is compiled; on null, pos keeps whatever advance
    // compile_program made.
    if (compiler->statement_counter == 0) {
        delete program;
        return nullptr;
    }
    return new UserFunction(program);
}

UserFunction* compile_empty_function(String const& name, size_t parameters,
                                     document_location_st const& location, CodePath& path) {
    Compiler* compiler = path.compiler;
    compiler->reset(MODE_FUNCTION, false);
    compiler->unresolved_calls.clear();
    // Starts from no operations, so the code is exactly the constant and the return.
    compiler->code.drop_from(0);
    Variant value;
    value.set_true();
    compiler_type_info_st info{0, false, -1};
    compile_const_generic(location, &value, &compiler->code, path, &info);
    compiler->code.push_back(location, new VmOpReturnValue());
    // The parameter count is kept: a bodiless FUNCTION with two parameters gives a program with a
    // count of 2.
    return new UserFunction(Compiler::create_program(name, &compiler->code, compiler->locals,
                                                     parameters, info, nullptr));
}

namespace {

void compile_module_stmt_function(StatementIter end, StatementIter& pos, Module* module,
                                  CodePath& path) {
    auto const* header = static_cast<Cmd_Function const*>(*pos);
    ++pos;
    UserFunction* function = compile_function(MODE_FUNCTION, header->name, end, pos, module,
                                              header->parameters, path);
    if (!function)
        function = compile_empty_function(
            header->name, header->parameters ? header->parameters->size() : 0, header->location,
            path);
    uint32_t key = path.symbolize(function->program->name);
    // emplace leaves an existing entry alone, so a repeated name is still compiled, moving pos
    // past its body, and then deleted because the map did not take it.
    if (!module->functions.emplace(key, function).second) delete function;
    // ENDFUNC is optional, and the end test must come before pos is read.
    if (pos != end && (*pos)->kind == STMT_ENDFUNC) ++pos;
}

struct module_item_row {
    int kind;
    module_item_compiler handler;
};

// A kind without a row here gets null from find_module_item_compiler.
module_item_row const module_items[] = {
    {STMT_FUNCTION, compile_module_stmt_function},
    {STMT_DEFINE_CLASS, compile_module_stmt_define},
};

}  // namespace

module_item_compiler find_module_item_compiler(int kind) noexcept {
    for (module_item_row const& row : module_items)
        if (row.kind == kind) return row.handler;
    return nullptr;
}

}  // namespace tarvokit
