// Module: one program file: its main code, its functions and procedures, its
// classes, and the modules and libraries it imports.
//
// Modules are built from source by BuildInput::build_module, linked, and
// owned by the module domain they were loaded into (module_cache.h).
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "tarvokit/string.h"
#include "text/name_map.h"

namespace tarvokit {

class Class;
class Function;
class Library;
class Module;
class ModuleDomain;
class UserFunction;
class VmStack;

// The modules of one domain by canonical path, in code-point order.
using module_map = std::map<String, Module*, StringLessThan_Unicode_Machine>;

class Module {
public:
    explicit Module(String name);
    // Destroys its functions, the classes it defined (not merged ones) and
    // its main code.
    ~Module();
    Module(Module const&) = delete;
    Module& operator=(Module const&) = delete;

    String name;                   // the canonical path
    Function* entry = nullptr;     // main, or the function named like the stem; not owned
    UserFunction* main = nullptr;  // owned
    std::vector<Module*> imported_modules;       // not owned
    std::vector<Library*> imported_libraries;    // not owned
    std::unordered_map<uint32_t, Class*> classes;  // the classes it defines are its own
    std::unordered_map<uint32_t, Function*> functions;  // owned
};

// The canonical path of an existing file: absolute, links resolved; the
// file error of the system otherwise (1102 missing, 1705 denied, else 1).
String module_canonical_path(String const& name);

}  // namespace tarvokit
