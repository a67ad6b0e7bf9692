// BuildInput::build_module: a whole program file into an unlinked Module:
// its main part, its FUNCTIONs, PROCEDUREs and classes, then the modules it
// IMPORTs, loaded into the same map so that import cycles end.
#include <filesystem>
#include <memory>

#include "codegen/build_input.h"
#include "codegen/linker.h"
#include "codegen/module_files.h"
#include "codegen/module_items.h"
#include "codegen/statements.h"
#include "program/program.h"
#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "vm/module.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// The file name of a path without directory and extension.
String path_stem(String const& path) {
    return String(std::filesystem::path(path.u8str()).stem().string().c_str());
}

// The main part of the module, when it holds a statement.
void compile_main_part(StatementIter end, StatementIter& pos, Module* module, String const& path,
                       CodePath& root) {
    Compiler* compiler = root.compiler;
    SymbolName name(path_stem(path), &compiler->stack->vm->symbols);
    compiler->reset(MODE_FUNCTION, false);
    compile_program(end, pos, nullptr, root);
    Program* program = Compiler::create_program(name.name, &compiler->code, compiler->locals,
                                                compiler->parameter_count, root.value_type,
                                                &compiler->unresolved_calls);
    if (compiler->statement_counter == 0)
        delete program;
    else
        module->main = new UserFunction(program);
}

// The module's own classes stay; each imported module's classes join under
// names not yet taken, so the first import that defines a name wins.
void merge_classes(Module* module) {
    for (Module* imported : module->imported_modules)
        for (auto const& entry : imported->classes) module->classes.emplace(entry);
    class_set_changed();
}

// A statement's place stretched to the end of its line, so that a report
// quotes the whole line.
document_location_st to_line_end(String const& text, document_location_st at) {
    char const* begin = text.read() + at.start.byte_offset;
    char const* end = begin;
    while (end < text.end() && *end != '\n' && *end != '\r') ++end;
    auto chars = static_cast<int32_t>(
        String::fromBytes(begin, static_cast<size_t>(end - begin), text.get_charset()).length());
    at.end = at.start;
    at.end.byte_offset += static_cast<int32_t>(end - begin);
    at.end.char_index += chars;
    at.end.column += chars;
    return at;
}

// Each class the module defines finds its parents where the linker looks
// (find_class_chain); one that does not is error 1733 at its DEFINE CLASS.
void check_class_parents(Module* module, Compiler const& compiler, String const& text,
                         std::vector<build_error_st>* errors) {
    LinkerInfo info{compiler.stack->vm};
    std::vector<Class*> chain;
    String missing;
    for (auto const& [symbol, at] : compiler.class_places) {
        if (find_class_chain(info, module->classes.at(symbol), module, &chain, &missing))
            continue;
        document_location_st line = to_line_end(text, at);
        errors->push_back(build_error_st{2, error_class_definition_not_found,
                                         error_location_st{line, line}, {}, nullptr, missing});
    }
}

}  // namespace

Module* BuildInput::build_module(String const& path, String const& text, module_map* loaded) {
    preprocessor.path = std::filesystem::path(path.u8str());
    ParseModuleResult parsed;
    parse_module(text, &parsed);

    VmState* vm = stack->vm;
    Compiler compiler(stack, MODE_FUNCTION);
    compiler.module_path = &path;
    compiler.libraries.push_back(vm->builtin_library);
    auto module = std::make_unique<Module>(path);

    StatementList& statements = parsed.statements;
    StatementIter pos = statements.begin();
    StatementIter end = statements.end();
    if (pos != end) {
        compile_main_part(end, pos, module.get(), path, compiler.root);
        while (pos != end) {
            module_item_compiler item = find_module_item_compiler((*pos)->kind);
            if (item) {
                item(end, pos, module.get(), compiler.root);
                continue;
            }
            // Past the main part only module items stand. A statement that
            // is none (an ENDTRY or CATCH without its TRY, which ended the
            // main part early) is an error at its place; the statements
            // after it, up to the next module item, are compiled and dropped,
            // so that each of their own errors is reported once, rather than
            // each of them as another stray statement.
            compiler.error(error_syntax, (*pos)->location);
            ++pos;
            compiler.reset(MODE_FUNCTION, false);
            CompiledCodeCollection dropped(&compiler.root);
            compile_statement_list(end, pos, &dropped, compiler.root);
        }
    }
    for (compiler_error_st const& e : compiler.errors)
        errors.push_back(build_error_st{2, e.code, e.location});
    if (!errors.empty()) throw RuntimeError(errors.front().code);

    Module* built = module.release();
    loaded->emplace(path, built);  // the map owns it from here on
    built->imported_libraries = compiler.libraries;
    for (String const& name : compiler.import_module_names) {
        Module const* imported = nullptr;
        load_module_file(name, &imported, stack, loaded);
        built->imported_modules.push_back(const_cast<Module*>(imported));
    }
    merge_classes(built);
    check_class_parents(built, compiler, text, &errors);
    if (!errors.empty()) throw RuntimeError(errors.front().code, errors.front().parameter);
    return built;
}

}  // namespace tarvokit
