// Module: construction, destruction, and loading one program file into a
// domain: read, build, print compile errors, link.
#include "vm/module.h"

#include <memory>
#include <string>

#include "codegen/build_input.h"
#include "codegen/linker.h"
#include "program/program.h"
#include "objects/class.h"
#include "platform/path_resolve.h"
#include "services/runtime.h"
#include "engine/runtime_data.h"
#include "services/whole_file.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "vm/module_cache.h"
#include "vm/vm_stack.h"

namespace tarvokit {

Module::Module(String n) : name(static_cast<String&&>(n)) {}

Module::~Module() {
    for (auto& entry : functions) delete entry.second;
    for (auto& entry : classes)
        if (entry.second->module == this) delete entry.second;
    delete main;
}

String module_canonical_path(String const& name) {
    std::string canonical;
    if (int r = os_canonical(name.u8str(), &canonical); r < 0) raise_file_error(-r, name);
    return String(canonical.c_str());
}

void Module::load_from_disk(String const& name, Module const** out, VmStack* stack,
                            module_map* loaded) {
    String key = module_canonical_path(name);
    if (auto found = loaded->find(key); found != loaded->end()) {
        *out = found->second;
        return;
    }
    Runtime* runtime = stack->runtime;
    String text = filetostr(runtime, key, runtime->default_charset, true);
    BuildInput input(stack);
    Module* module = nullptr;
    try {
        module = input.build_module(key, text, loaded);
    } catch (RuntimeError const&) {
        input.print_errors(text, runtime->screen);
        throw;
    }
    // The module is in `loaded` (which owns it) from here on.
    LinkerInfo info{runtime};
    link_module(info, module);
    *out = module;
}

ModuleDomain* Module::load_from_disk(String const& name, VmStack* stack) {
    auto domain = std::make_unique<ModuleDomain>();
    domain->path = module_canonical_path(name);
    domain->read_stamp();
    Module const* main = nullptr;
    load_from_disk(domain->path, &main, stack, &domain->modules);
    domain->main = const_cast<Module*>(main);
    return domain.release();
}

}  // namespace tarvokit
