// Loading a program file exactly as named, through a module cache.
//
// Program names written inside programs are looked for along the search
// path and matched without regard to letter case (ModuleCache::
// load_from_disk). A host that runs the file a web server names must run
// that file and no other: the server's access rules hold for it alone.
#pragma once

#include "tarvokit/string.h"
#include "vm/module_cache.h"

namespace tarvokit {

class Module;
class VmStack;

// The module of the program file `path` as named: no search path, no other
// letter case (RuntimeError 1 naming it when absent); loaded or reused by
// the policy like load_from_disk.
Module const* load_module_exactly(ModuleCache* cache, VmStack* stack, String const& path,
                                  CachePolicy policy);

}  // namespace tarvokit
