// Compile-time evaluation of one expression, as the preprocessor's #if and
// #include need it.
//
// The preprocessor does not call the compiler by name: its owner hands it an
// expression_evaluator_st, so that the front end builds and runs without the
// code generator. The compiler supplies the two functions
// (codegen/expression_evaluator.h).
#pragma once

namespace tarvokit {

class String;
class VmStack;

struct expression_evaluator_st {
    void (*to_bool)(VmStack* stack, String text, bool* out);
    void (*to_string)(VmStack* stack, String text, String* out);
};

}  // namespace tarvokit
