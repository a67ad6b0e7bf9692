// Compiling expression texts on a runtime with the built-in library and a
// small test library, running them, and showing the operations compiled.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codegen/build_input.h"
#include "codegen/codegen.h"
#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "vm/interpreter.h"
#include "vm/vm_harness.h"

namespace tarvokit::test {

// A screen that keeps what is printed.
class KeepingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { out += text.u8str(); }
    std::string out;
};

// The operations of a program on one line: their names, with the target
// index of jumps (">n"), the argument count of native calls (":n"), "?" on
// conversions that accept .NULL., the tag and flags of argument checks and
// the slots and targets of FOR_STEP.
std::string layout_of(Program const* p);

struct CodegenFixture : ::testing::Test {
    CodegenFixture();
    ~CodegenFixture() override;

    // The value of the expression shown as by show(), or "error N" with the
    // number raised by the build or the run; "compile N" for the first
    // compile error recorded.
    std::string eval(char const* text);
    // The layout of the linked program, or "error N" / "compile N".
    std::string layout(char const* text);
    // The first recorded compile error and its start column, 0 for none.
    int compile_error(char const* text, int* column = nullptr);
    // Builds with the test library imported; the caller owns the program.
    Program const* build(char const* text, BuildInput& input);

    uint32_t sym(char const* name) { return rt->vm->symbols.symbolize(name); }

    KeepingScreen screen;
    Runtime* rt;
    VmStack* stack;
    Library* library;
};

}  // namespace tarvokit::test
