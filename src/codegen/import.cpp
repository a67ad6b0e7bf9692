// IMPORT: the statement's compile-time work. Its operand is run at once; a
// name the runtime loads as a plug-in library binds the calls compiled
// after it, any other names a program file whose canonical path joins the
// Compiler's IMPORT module names (build_module loads them).
#include <filesystem>
#include <memory>
#include <string>

#include "codegen/codegen.h"
#include "codegen/linker.h"
#include "codegen/module_items.h"
#include "codegen/silent_screen.h"
#include "platform/path_resolve.h"
#include "services/canonical_path.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"
#include "tarvokit/variant.h"
#include "vm/interpreter.h"
#include "vm/screen_swap.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// The operand's value as text. A compile error of the operand is recorded
// in `outer` and nothing runs (false).
bool import_target(Operand const* operand, Compiler* outer, String* out) {
    VmStack* stack = outer->stack;
    Compiler compiler(stack, MODE_EXPRESSION);
    compile_operand(operand, compiler.root);
    if (compiler.has_errors()) {
        outer->errors.insert(outer->errors.end(), compiler.errors.begin(),
                             compiler.errors.end());
        return false;
    }
    std::unique_ptr<Program> program(compiler.finish_program());
    // Calls left in the operand run by name: an unlinked call cannot run.
    LinkerInfo info{stack->vm};
    link_anonymous_program(info, program.get());
    Variant value;
    try {
        SilentScreen silent;
        ScreenSwap swap(stack, &silent);
        execute_program(stack, 0, false, program.get(), &value);
        if (value.type != type_string) throw RuntimeError(error_operand_type_mismatch);
        *out = static_cast<String>(value);
    } catch (...) {
        value.release(stack);
        throw;
    }
    value.release(stack);
    return true;
}

// The canonical path of an existing file or directory, or false.
bool canonical_if_exists(std::filesystem::path const& path, String* out) {
    std::string canonical;
    if (os_canonical(path.string(), &canonical) < 0) return false;
    *out = String(canonical.c_str());
    return true;
}

}  // namespace

void evaluate_import(StatementIter& pos, CodePath& path) {
    auto const* statement = static_cast<Cmd_Operand const*>(*pos);
    ++pos;
    Compiler* compiler = path.compiler;
    String text;
    if (!import_target(statement->operand, compiler, &text)) return;

    std::filesystem::path name(file_name_text(text).u8str());
    if (Library* library = compiler->stack->vm->load_library(name)) {
        compiler->libraries.push_back(library);
        return;
    }
    if (name.extension().empty()) name += ".prg";
    String found;
    bool joined = false;
    if (name.is_relative() && compiler->module_path) {
        std::filesystem::path module(compiler->module_path->u8str());
        joined = canonical_if_exists(module.parent_path() / name, &found);
    } else if (name.is_absolute()) {
        joined = canonical_if_exists(name, &found);
    }
    if (!joined) {
        std::filesystem::path result;
        if (!compiler->stack->services->find_file(name, result, false, false) ||
            !canonical_if_exists(result, &found)) {
            compiler->error(error_invalid_path, statement->location);
            return;
        }
    }
    compiler->import_module_names.push_back(found);
}

int compile_module_stmt_import(StatementIter end, StatementIter& pos,
                               CompiledCodeCollection* collection, CodePath& path) {
    evaluate_import(pos, path);
    return 0;
}

}  // namespace tarvokit
