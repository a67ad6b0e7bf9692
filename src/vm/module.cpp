// Module: construction and destruction.
#include "vm/module.h"

#include "codegen/program.h"

namespace tarvokit {

Module::Module(String n) : name(static_cast<String&&>(n)) {}

Module::~Module() {
    for (auto& entry : functions) delete entry.second;
    delete main;
}

}  // namespace tarvokit
