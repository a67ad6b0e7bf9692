// The linker: replaces the calls the code generator left unresolved by
// direct calls of user functions or calls by name, links a module's
// programs and chooses its entry, and builds class chains.
#pragma once

#include <vector>

#include "tarvokit/string.h"

namespace tarvokit {

class Class;
class Module;
class Program;
struct VmState;
class UserClass;

struct LinkerInfo {
    VmState* vm;
};

// Sets the program's module and resolves its unresolved calls against the
// module's functions, then its direct imports; the rest become calls by
// name. A null module links every call by name.
void link_program(LinkerInfo& info, Program* program, Module const* module);
// Every unresolved call becomes a call by name; the module is not changed.
void link_anonymous_program(LinkerInfo& info, Program* program);
// Links the main program, every function and every class the module
// defines, and chooses its entry function. Classes merged from imported
// modules are not touched: they were linked with their own module.
void link_module(LinkerInfo& info, Module* module);
// Links the class's methods against the module, compiles the class (once)
// and sets its chain; RuntimeError 1733 for a parent found nowhere.
void link_userclass(LinkerInfo& info, UserClass* cls, Module const* module);
// The chain of `cls`: the class, its parent, ... the root ancestor. Parents
// are found in the module's class map (its own classes and those of the
// modules it IMPORTS), then in the runtime's registry (the built-in
// classes, and those hosts and plug-ins registered); the OF part of AS is
// not read. False, with the parent's name in `missing`, for a parent found
// nowhere and for a parent already in the chain (a cycle).
bool find_class_chain(LinkerInfo& info, Class* cls, Module const* module,
                      std::vector<Class*>* chain, String* missing);
// find_class_chain, raising 1733 with the missing name.
void build_class_chain(LinkerInfo& info, Class* cls, Module const* module,
                       std::vector<Class*>* chain);

}  // namespace tarvokit
