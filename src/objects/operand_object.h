// Operand: an object that compiles an expression text once (on each write
// of Expression) and evaluates it on request, in the caller's frame.
//
// Unrelated to the syntax-tree node class Operand.
#pragma once

#include "objects/object.h"

namespace tarvokit {

class Program;

// What the code generator lends the Operand class: building a linked program
// that returns the value of one expression (raising its compile errors),
// running it on the stack's current frame, and freeing it. Installed by the
// code generator; while `build` is null an Expression write compiles nothing.
struct operand_program_services_st {
    Program* (*build)(VmStack* stack, String const& text);
    void (*run)(VmStack* stack, Program const* program, Variant* result);
    void (*free)(Program* program);
};
extern operand_program_services_st operand_program_services;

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
