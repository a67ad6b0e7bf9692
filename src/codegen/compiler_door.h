// The code generator's side of CompilerHost (vm/compiler_host.h): what the
// layers below it ask of the compiler, connected by the Runtime when it is
// made.
#pragma once

namespace tarvokit {

class CompilerHost;

// The code generator, as the interpreter, the objects and the tables see it.
CompilerHost& code_generator();

}  // namespace tarvokit
