// Building statement texts as command texts (names, no frame slots) and as
// scripts (frame slots), running them and describing the outcome: what was
// printed, the runtime error raised, or the compile records.
#pragma once

#include <string>

#include "codegen_harness.h"

namespace tarvokit::test {

enum RunMode : int { AS_COMMAND = 1, AS_SCRIPT = 2, AS_BOTH = 3 };

struct StatementFixture : CodegenFixture {
    // Builds and runs the text. The outcome is the printed text, then
    // " | error N" for a runtime error, " | quit N" for QUIT or CANCEL, or
    // " | compile K/C@L:C ..." (kind/code@line:column per record) when the
    // build failed.
    std::string run(char const* text, RunMode mode);
    // The layout of the built program, or the compile records.
    std::string layout_of_text(char const* text, RunMode mode);
};

// One row of a statement table: a text, its outcome, the modes to run it in.
struct statement_row_st {
    char const* text;
    char const* outcome;
    RunMode modes = AS_BOTH;
};

}  // namespace tarvokit::test
