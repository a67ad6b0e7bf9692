// The report print_errors writes for each recorded build error: heading,
// source and position, the text in error and the text before it.
#include <gtest/gtest.h>

#include <string>

#include "codegen/build_input.h"
#include "tarvokit/runtime.h"
#include "tarvokit/screen.h"
#include "vm/vm_stack.h"

namespace tarvokit::test {
namespace {

// Hand-made error records go into a BuildInput, print_errors writes them to a screen that captures
// its output in strings, and each test compares the result with the expected report or its size.
// No source is compiled: the record and the source text are supplied separately, so the offsets in
// a record only make sense against the string passed to the same print call. The report is read
// from err; what lands in out is kept apart, so a test can check that nothing went there.
class ErrScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    std::string out, err;
};

// A position in a one-line text: character index = byte offset.
document_position_st at(int index, int line = 1) {
    // Both offsets count from 0 and the column from 1, so at(4) is reported as column 5.
    return document_position_st{index, index, line, index + 1};
}

// An error over characters [from, to), the preceding text starting at `before`.
build_error_st error_over(int kind, int code, int from, int to, int before) {
    document_location_st error{at(from), at(to)};
    // The second span runs to the end of the error, not to its start. With from 4, to 5 and before
    // 0 on "? 1 +", the error is "+" and the text behind it is "? 1 ".
    document_location_st span{at(before), at(to)};
    return build_error_st{kind, code, error_location_st{error, span}};
}

struct PrintErrorsTest : ::testing::Test {
    PrintErrorsTest() : runtime(Runtime::create_instance(&screen)), stack(runtime->get_main_stack()) {}
    ~PrintErrorsTest() override {
        // The destructor body runs before the members are destroyed, so the screen still exists
        // during shutdown and delete.
        runtime->shutdown();
        delete runtime;
    }
    std::string print(BuildInput& input, char const* source) {
        // Without this a second call in one test would return the earlier report as well.
        screen.err.clear();
        input.print_errors(String(source), &screen);
        return screen.err;
    }
    // Declaration order matters: the runtime is created with the screen's address, and the stack
    // is fetched from the runtime.
    ErrScreen screen;
    Runtime* runtime;
    VmStack* stack;
};

TEST_F(PrintErrorsTest, ParserErrorAtThePromptShowsTheTextBehind) {
    BuildInput input(stack);
    input.errors.push_back(error_over(1, 10, 4, 5, 0));
    EXPECT_EQ(print(input, "? 1 +"),
              "(Parser error) 10 - Syntax error.\n"
              " in <command prompt>, line 1, column 5, somewhere at: +\n"
              "  somwhere behind: ? 1 \n\n");
    EXPECT_TRUE(screen.out.empty());
}

TEST_F(PrintErrorsTest, KindTextsAndTheSpanOfACompilerError) {
    struct Case {
        int kind;
        char const* heading;
    } const cases[] = {
        {0, "(Preprocessor error)"}, {1, "(Parser error)"},
        {2, "(Compiler error)"},     {7, "(Generic error)"},
    };
    for (Case const& c : cases) {
        BuildInput input(stack);
        // Characters 7 to 10 of "IMPORT nosuch" are "nosu". As nothing precedes the error inside
        // its span, the "behind" line is left out.
        input.errors.push_back(error_over(c.kind, 202, 7, 11, 7));  // both spans equal
        EXPECT_EQ(print(input, "IMPORT nosuch"),
                  std::string(c.heading) +
                      " 202 - Invalid path or file name.\n"
                      " in <command prompt>, line 1, column 8, somewhere at: nosu\n\n")
            << c.kind;
    }
}

TEST_F(PrintErrorsTest, EveryErrorInOrderWithTheModulePath) {
    BuildInput input(stack);
    input.preprocessor.path = "/work/app/main.prg";
    input.errors.push_back(error_over(1, 10, 2, 3, 0));
    input.errors.push_back(error_over(2, 107, 4, 5, 4));
    EXPECT_EQ(print(input, "a b c"),
              "(Parser error) 10 - Syntax error.\n"
              " in /work/app/main.prg, line 1, column 3, somewhere at: b\n"
              "  somwhere behind: a \n\n"
              "(Compiler error) 107 - Operator / operand type mismatch.\n"
              " in /work/app/main.prg, line 1, column 5, somewhere at: c\n\n");
}

TEST_F(PrintErrorsTest, ControlBytesPrintAsHex) {
    BuildInput input(stack);
    input.errors.push_back(error_over(1, 10, 1, 3, 0));
    // The error covers bytes 1 and 2, and the x at 0 is the text behind it.
    EXPECT_EQ(print(input, "x\x01\x7F"),
              "(Parser error) 10 - Syntax error.\n"
              " in <command prompt>, line 1, column 2, somewhere at: <01><7F>\n"
              "  somwhere behind: x\n\n");
}

TEST_F(PrintErrorsTest, ALongReportIsCutAt8191Bytes) {
    std::string source(20000, 'a');
    BuildInput input(stack);
    // The error text alone exceeds the limit, so the cut falls inside it and the closing line
    // breaks are lost.
    input.errors.push_back(error_over(2, 10, 0, 20000, 0));
    std::string report = print(input, source.c_str());
    EXPECT_EQ(report.size(), 8191u);
    EXPECT_EQ(report.substr(report.size() - 3), "aaa");
}

TEST_F(PrintErrorsTest, NoErrorsPrintNothing) {
    BuildInput input(stack);
    EXPECT_EQ(print(input, "x = 1"), "");
}

}  // namespace
}  // namespace tarvokit::test
