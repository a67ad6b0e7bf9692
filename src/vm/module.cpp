// Module: construction and destruction; the canonical path of a program
// file. Loading one (read, build, link) is the code generator's
// (codegen/module_files.cpp).
#include "vm/module.h"

#include <string>

#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "platform/path_resolve.h"
#include "program/program.h"
#include "services/whole_file.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

Module::Module(String n) : name(static_cast<String&&>(n)) {}

Module::~Module() {
    class_set_changed();  // names may have found its classes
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

}  // namespace tarvokit
