// The compiler's evaluators of one expression at compile time, which it
// hands to the preprocessor (frontend/expression_evaluator.h).
//
// Each builds a compilation on `stack` without module context, parses and
// compiles `text` as one expression, runs it with console output silenced
// (the silent screen is installed for the duration) and stores the result.
// A syntax error raises RuntimeError 10; an error while running raises that
// error.
#pragma once

#include "frontend/expression_evaluator.h"

namespace tarvokit {

void evaluate_expression_bool(VmStack* stack, String text, bool* out);
void evaluate_expression_string(VmStack* stack, String text, String* out);

}  // namespace tarvokit
