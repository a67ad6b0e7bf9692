// Operand: an object that compiles an expression text once (on each write
// of Expression, through the code generator's CompilerHost) and evaluates
// it on request, in the caller's frame.
//
// Unrelated to the syntax-tree node class Operand.
#pragma once

#include "vm/objects/object.h"

namespace tarvokit {

class Program;

class Operand_Object : public Object {
public:
    explicit Operand_Object(Class* cls) : Object(cls) {}
    ~Operand_Object() override;
    // Frees the compiled program.
    void destroy(VmStack* stack) override;
    void free_program() noexcept;

    String Expression;
    Program* program = nullptr;  // owned; null until a text compiled
};

}  // namespace tarvokit
