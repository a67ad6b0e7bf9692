// Loading program files: one file into a domain (read, build, print
// compile errors, link), and a new domain for a file with everything it
// imports. The module caches reach it through CompilerHost.
#include "codegen/module_files.h"

#include <memory>

#include "codegen/build_input.h"
#include "codegen/linker.h"
#include "services/service_state.h"
#include "services/whole_file.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "vm/module_cache.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// load_module_file of a name already canonical: the key of `loaded`.
void load_canonical_module_file(String const& key, Module const** out, VmStack* stack,
                                module_map* loaded) {
    if (auto found = loaded->find(key); found != loaded->end()) {
        *out = found->second;
        return;
    }
    ServiceState* services = stack->services;
    String text = filetostr(services, key, services->default_charset, true);
    BuildInput input(stack);
    Module* module = nullptr;
    try {
        module = input.build_module(key, text, loaded);
    } catch (RuntimeError const&) {
        input.print_errors(text, services->screen);
        throw;
    }
    // The module is in `loaded` (which owns it) from here on.
    LinkerInfo info{stack->vm};
    link_module(info, module);
    *out = module;
}

}  // namespace

void load_module_file(String const& name, Module const** out, VmStack* stack, module_map* loaded) {
    load_canonical_module_file(module_canonical_path(name), out, stack, loaded);
}

ModuleDomain* load_module_domain(String const& name, VmStack* stack) {
    auto domain = std::make_unique<ModuleDomain>();
    domain->path = module_canonical_path(name);
    domain->read_stamp();
    Module const* main = nullptr;
    load_canonical_module_file(domain->path, &main, stack, &domain->modules);
    domain->main = const_cast<Module*>(main);
    return domain.release();
}

}  // namespace tarvokit
