// Compile-time evaluation of one expression, as the preprocessor's #if and
// #include need it.
//
// The compiler supplies the two functions: each builds a compilation on
// `stack` without module context, parses and compiles `text` as one
// expression, runs it with console output silenced (the silent screen is
// installed for the duration) and stores the result. A syntax error raises
// RuntimeError 10; an error while running raises that error.
//
// The preprocessor does not call them by name: its owner hands it an
// expression_evaluator_st, so that the front end builds and runs without the
// code generator.
#pragma once

namespace tarvokit {

class String;
class VmStack;

void evaluate_expression_bool(VmStack* stack, String text, bool* out);
void evaluate_expression_string(VmStack* stack, String text, String* out);

struct expression_evaluator_st {
    void (*to_bool)(VmStack* stack, String text, bool* out);
    void (*to_string)(VmStack* stack, String text, String* out);
};

}  // namespace tarvokit
