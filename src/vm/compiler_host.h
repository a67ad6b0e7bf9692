// CompilerHost: what the interpreter, the object model and the table engine
// ask of the code generator, which sits above them: compiling a macro
// statement, an expression text, an Operand's expression, and a program
// file into a domain of modules.
//
// The code generator implements it (codegen/compiler_door.cpp); the Runtime
// connects it to VmState when it is made. Every program returned is owned
// by the caller.
#pragma once

#include "tarvokit/string.h"

namespace tarvokit {

class ModuleDomain;
class Program;
class VmStack;
struct document_location_st;

class CompilerHost {
public:
    virtual ~CompilerHost() = default;
    // The text of a macro statement (operation 45), compiled for the running
    // frame's module; `location` stands for the text's own positions (null
    // without a frame).
    virtual Program* compile_statement_text(VmStack* stack, String const& text,
                                            document_location_st const* location) = 0;
    // An expression for the running frame's module, with the built-in
    // library: keys and FOR conditions of tags, LOCATE and SET FILTER.
    virtual Program* compile_expression(VmStack* stack, String const& text) = 0;
    // The Expression of an Operand object: no module context, no libraries.
    virtual Program* compile_operand_expression(VmStack* stack, String const& text) = 0;
    // The program file `name` (a canonical path) and every file it imports,
    // read, built and linked into a new domain; compile errors are printed
    // on the runtime's screen and raised.
    virtual ModuleDomain* load_program_file(String const& name, VmStack* stack) = 0;
};

// The code generator of the stack's runtime; 1001 when none is connected.
CompilerHost& compiler_of(VmStack const* stack);

}  // namespace tarvokit
