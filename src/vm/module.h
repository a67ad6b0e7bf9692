// Module: one program file: its main code, its functions and procedures, its
// classes, and the modules and libraries it imports.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tarvokit/string.h"

namespace tarvokit {

class Class;
class Function;
class Library;
class UserFunction;

class Module {
public:
    explicit Module(String name);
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

}  // namespace tarvokit
