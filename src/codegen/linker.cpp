// Linking: unresolved calls become direct calls of user functions or calls
// by name in place, so positions and debug information stay valid.
#include "codegen/linker.h"

#include <algorithm>
#include <filesystem>

#include "program/program.h"
#include "frontend/ast_declaration.h"
#include "vm/objects/class.h"
#include "vm/objects/user_class.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"
#include "text/symtable.h"
#include "vm/module.h"

namespace tarvokit {

namespace {

// Answers null both for an unknown symbol and for a function that is not a UserFunction, so the
// search in resolve goes on to the imports in either case.
UserFunction* find_user_function(Module const* module, uint32_t symbol) {
    auto it = module->functions.find(symbol);
    if (it == module->functions.end()) return nullptr;
    return dynamic_cast<UserFunction*>(it->second);
}

// The module's own functions win over imported ones, and among the imports the first in order
// wins. Only direct imports are searched: a function of an import's import is not found and is
// called by name.
UserFunction* resolve(Module const* module, uint32_t symbol) {
    if (!module) return nullptr;
    if (UserFunction* f = find_user_function(module, symbol)) return f;
    for (Module const* imported : module->imported_modules)
        if (UserFunction* f = find_user_function(imported, symbol)) return f;
    return nullptr;
}

void resolve_calls(LinkerInfo& info, Program* program, Module const* module) {
    Symtable& symbols = info.vm->symbols;
    for (uint64_t i = 0; i < program->count; ++i) {
        VmOp* op = program->code[i];
        // Other operations are left alone, so a program with nothing unresolved passes through
        // unchanged.
        if (op->opcode != OP_UNRESOLVED_CALL) continue;
        auto* call = static_cast<VmOpUnresolvedCall*>(op);
        uint32_t symbol = symbols.symbolize(call->name);
        VmOp* replacement;
        if (UserFunction* f = resolve(module, symbol))
            replacement = new VmOpCallUserFunction(f, call->argc);
        else
            replacement = new VmOpCallByName(symbol, call->argc);
        // The statement is carried over because the debug information depends on it. The old
        // operation is deleted last, as its name, argument count and statement are all read before
        // that.
        replacement->statement = call->statement;
        program->code[i] = replacement;
        delete call;
    }
}

// The WHEN conditions of the program's CATCH clauses are programs of their
// own: linked with it, they call the module's functions and report their
// errors with the module's positions.
void link_when_programs(LinkerInfo& info, Program* program, Module const* module) {
    for (uint64_t i = 0; i < program->count; ++i) {
        if (program->code[i]->opcode != OP_TRY) continue;
        for (TryCatchEntry* c : static_cast<VmOpTry*>(program->code[i])->catches) {
            // A CATCH without a WHEN has no program to link.
            if (c->when == nullptr) continue;
            c->when->module = const_cast<Module*>(module);
            resolve_calls(info, c->when, module);
        }
    }
}

}  // namespace

void link_program(LinkerInfo& info, Program* program, Module const* module) {
    program->module = const_cast<Module*>(module);
    resolve_calls(info, program, module);
    link_when_programs(info, program, module);
}

void link_anonymous_program(LinkerInfo& info, Program* program) {
    // With a null module resolve finds nothing, so each call is replaced by a call by name. The
    // program's own module pointer is not written, unlike in link_program.
    resolve_calls(info, program, nullptr);
    link_when_programs(info, program, nullptr);
}

void link_module(LinkerInfo& info, Module* module) {
    if (module->main) link_program(info, module->main->program, module);
    for (auto& entry : module->functions)
        if (auto* f = dynamic_cast<UserFunction*>(entry.second))
            link_program(info, f->program, module);
    // The map also holds classes merged from imports; comparing the owner skips them, so that they
    // are not linked again against the wrong module.
    for (auto& entry : module->classes)
        if (entry.second->module == module)
            if (auto* cls = dynamic_cast<UserClass*>(entry.second)) link_userclass(info, cls, module);
    if (module->main) {
        module->entry = module->main;
        return;
    }
    // Without a main program the entry is the function named after the file: a module
    // "tools/report.prg" starts at `report`. If it has no such function the entry is null.
    String stem = string_from_path(to_path(module->name).stem());
    uint32_t symbol = info.vm->symbols.symbolize(stem);
    auto it = module->functions.find(symbol);
    module->entry = it == module->functions.end() ? nullptr : it->second;
}

void link_userclass(LinkerInfo& info, UserClass* cls, Module const* module) {
    for (auto const& method : cls->methods())
        link_program(info, method->function->program, module);
    // The flag keeps a second link from compiling the class again, while the chain below is
    // rebuilt each time.
    if (!cls->compiled) cls->compile(info.vm);
    std::vector<Class*> chain;
    build_class_chain(info, cls, module, &chain);
    cls->set_chain(chain);
}

bool find_class_chain(LinkerInfo& info, Class* cls, Module const* module,
                      std::vector<Class*>* chain, String* missing) {
    chain->clear();
    chain->push_back(cls);
    Symtable& symbols = info.vm->symbols;
    // Each round either appends a class not yet in the chain or returns, so the loop ends,
    // normally at a class without a parent.
    while (AsClause const* parent = chain->back()->parent) {
        uint32_t symbol = symbols.symbolize(parent->type_name);
        Class* found = nullptr;
        if (module) {
            auto it = module->classes.find(symbol);
            if (it != module->classes.end()) found = it->second;
        }
        // The runtime's registry is asked only when the module has no class of that name, so a
        // module's class hides a registered one.
        if (!found) found = info.vm->classes.find(symbol);
        // A parent already in the chain would make it endless.
        if (!found || std::find(chain->begin(), chain->end(), found) != chain->end()) {
            *missing = parent->type_name;
            // The chain keeps what was found so far. If A has parent B and B has parent A, it
            // holds A and B, and `missing` is "A".
            return false;
        }
        chain->push_back(found);
    }
    return true;
}

void build_class_chain(LinkerInfo& info, Class* cls, Module const* module,
                       std::vector<Class*>* chain) {
    String missing;
    if (!find_class_chain(info, cls, module, chain, &missing))
        throw RuntimeError(error_class_definition_not_found, missing);
}

}  // namespace tarvokit
