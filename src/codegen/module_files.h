// Loading program files into domains of modules: what the module caches
// ask of the code generator (through CompilerHost) and what IMPORT uses.
#pragma once

#include "tarvokit/string.h"
#include "vm/module.h"

namespace tarvokit {

class VmStack;

// The module of one file within a domain: taken from `loaded` when there,
// else read, compiled (its imports loaded into the same map), linked and
// entered there. Compile errors are printed on the screen before the error
// is raised again.
void load_module_file(String const& name, Module const** out, VmStack* stack, module_map* loaded);

// A new domain for the program file `name` (its canonical path), with the
// module and everything it imports loaded and linked.
ModuleDomain* load_module_domain(String const& name, VmStack* stack);

}  // namespace tarvokit
