// Building and running statement texts for the statement tests.
#include "statement_harness.h"

#include <memory>

namespace tarvokit::test {

namespace {

// Turns a statement text into one comparable string by building it and then running it or
// describing its layout. A RuntimeError during the build gives the compile records if the input
// collected some, otherwise "raised N"; one during execution is appended to the printed text
// instead.
std::string records_of(BuildInput const& input) {
    std::string out = "compile";
    for (build_error_st const& e : input.errors)
        out += " " + std::to_string(e.kind) + "/" + std::to_string(e.code) + "@" +
               std::to_string(e.location.error.start.line) + ":" +
               std::to_string(e.location.error.start.column);
    return out;
}

Program* build_text(BuildInput& input, Runtime* rt, char const* text, RunMode mode) {
    input.import_library(rt->vm->builtin_library);
    String source = str(text);
    // Every mode other than AS_SCRIPT builds a command text, AS_BOTH included, so a caller wanting
    // both has to run the text twice.
    return mode == AS_SCRIPT ? input.build_script(source, nullptr)
                             : input.build_program(source, nullptr);
}

}  // namespace

std::string StatementFixture::run(char const* text, RunMode mode) {
    // Runs within one fixture share the screen, so earlier output would otherwise lead this
    // outcome.
    screen.out.clear();
    BuildInput input(stack);
    std::unique_ptr<Program> program;
    try {
        program.reset(build_text(input, rt, text, mode));
    } catch (RuntimeError const& e) {
        if (input.errors.empty()) return "raised " + std::to_string(e.number);
        return records_of(input);
    }
    std::string tail;
    Variant r;
    try {
        execute_program(stack, 0, false, program.get(), &r);
    } catch (RuntimeError const& e) {
        tail = " | error " + std::to_string(e.number);
    } catch (RuntimeQuit const& q) {
        tail = " | quit " + std::to_string(q.exit_code);
    }
    // Reached after normal completion and after either caught exception, so the result is released
    // once on each of these paths.
    r.release(stack);
    return screen.out + tail;
}

std::string StatementFixture::layout_of_text(char const* text, RunMode mode) {
    BuildInput input(stack);
    try {
        // The program is only described, not executed, and is freed on return.
        std::unique_ptr<Program> program(build_text(input, rt, text, mode));
        return layout_of(program.get());
    } catch (RuntimeError const& e) {
        if (input.errors.empty()) return "raised " + std::to_string(e.number);
        return records_of(input);
    }
}

}  // namespace tarvokit::test
