// RUN, SYSTEM(), EXEC(), PARSEARGS() and ESCAPEARG() through the built-in
// library's rows, with hand-pushed arguments and a screen that records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/builtin_rows.h"
#include "support/redirect.h"
#include "tarvokit/screen.h"
#include "tarvokit/value_interface.h"
#include "vm/interpreter.h"
#include "vm/vm_harness.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Runs real commands through the process built-ins and checks the answer, the by-reference results
// and what reached the screen. The screen gathers all echoed text, so a test can tell an echoing
// call from a quiet one. The fixture's `code` and `lines` are passed by reference and stay filled
// between calls of one test. The commands used, such as sh and printf, must be on the PATH.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    std::string out, err;
};


std::vector<std::string> elements(Variant& v) {
    std::vector<std::string> out;
    Array const* a = VarGetArray(&v);
    // Array items count from 1, and the second subscript 0 goes with a one-dimensional array.
    for (size_t i = 1; i <= ArrayNumElements(a); ++i) out.push_back(show(*ReadArrayItem(a, i, 0)));
    return out;
}

struct Processes : ::testing::Test {
    Processes() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {
        // Only PATH is handed to the runtime, with a fallback where the test process has none. The
        // string must stay alive while env points into it.
        std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        char const* env[] = {path.c_str(), nullptr};
        rt->pass_environment(env);
    }
    ~Processes() override {
        code.release(stack);
        lines.release(stack);
        rt->shutdown();
        delete rt;
    }
    // Runs a statement row: "done", or "error N message".
    std::string statement(char const* name, std::vector<Arg> const& args) {
        std::string message;
        int error = call_statement_row(rt, stack, name, args, &message);
        return error == 0 ? "done" : "error " + std::to_string(error) + " " + message;
    }
    std::string function(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }

    RecordingScreen screen;
    Runtime* rt;
    VmStack* stack;
    Variant code, lines;
};

}  // namespace

TEST_F(Processes, SystemEchoesAndAnswersTheLastNonEmptyLine) {
    // The output is x, an empty line and y. The answer skips empty lines, but the echo keeps them,
    // and exit code 3 arrives through the reference.
    EXPECT_EQ(function("system", {C("sh -c \"printf 'x\\n\\ny\\n'; exit 3\""), Ref(&code)}), "C:y");
    EXPECT_EQ(show(code), "I:3");
    EXPECT_EQ(screen.out, "x\n\ny\n");
    EXPECT_EQ(function("system", {C("true")}), "C:");
    EXPECT_EQ(function("system", {C("nosuchprog_xyz a")}), "error 1");
}

TEST_F(Processes, SystemReadsTheNamedCharset) {
    // Octal 344 is the byte E4, which is "ä" in windows-1252. An unknown set name is no error: the
    // bytes C3 A4 are then read as UTF-8.
    EXPECT_EQ(function("system", {C("printf \\344\\n"), Ref(&code), C("windows-1252")}),
              "C:\xC3\xA4");
    EXPECT_EQ(function("system", {C("printf \\303\\244\\n"), Ref(&code), C("no such set")}),
              "C:\xC3\xA4");
}

TEST_F(Processes, ExecKeepsEveryLineQuietly) {
    EXPECT_EQ(function("exec", {C("sh -c \"printf 'x\\n\\ny\\n'; exit 2\""), Ref(&lines), Ref(&code)}),
              "C:y");
    EXPECT_EQ(elements(lines), (std::vector<std::string>{"C:x", "C:", "C:y"}));
    EXPECT_EQ(show(code), "I:2");
    EXPECT_EQ(screen.out, "");
    // The second call replaces the three old lines; no output means an empty array, not one empty
    // element.
    EXPECT_EQ(function("exec", {C("true"), Ref(&lines)}), "C:");
    EXPECT_EQ(ArrayNumElements(VarGetArray(&lines)), 0u);
}

TEST_F(Processes, RunWaitsAndDropsTheExitCode) {
    // The child writes to descriptor 1 directly, past the screen object, so the descriptor itself
    // is captured, and this must be in place before the call.
    Capture out(1);
    EXPECT_EQ(statement("run", {C("sh -c \"echo ran; exit 9\"")}), "done");
    EXPECT_EQ(out.text(), "ran\n");
    EXPECT_EQ(statement("run", {C("nosuchprog_xyz")}),
              "error 1 File 'nosuchprog_xyz' does not exist.");
}

TEST_F(Processes, ParseArgsAndEscapeArg) {
    Variant args;
    // An escaped quote is taken literally, giving a"b. Two backslashes before a quote make one
    // backslash, and the quote then opens a quoted part: c\d e.
    EXPECT_EQ(function("parseargs", {C("one   two \"th ree\" a\\\"b c\\\\\"d e\""), Ref(&args)}), "I:5");
    EXPECT_EQ(elements(args),
              (std::vector<std::string>{"C:one", "C:two", "C:th ree", "C:a\"b", "C:c\\d e"}));
    // Empty text still counts as one argument.
    EXPECT_EQ(function("parseargs", {C(""), Ref(&args)}), "I:1");
    args.release(stack);

    struct Case {
        char const* text;
        char const* shown;
    } const cases[] = {
        {"a b", "C:\"a b\""},
        {"a\"b", "C:\"a\\\"b\""},
        {"a\\", "C:\"a\\\\\""},
        {"", "C:\"\""},
    };
    // Quotes are added even around empty text. A trailing backslash is doubled so that it does not
    // escape the closing quote.
    for (auto const& c : cases) EXPECT_EQ(function("escapearg", {C(c.text)}), c.shown) << c.text;
    std::string long_text(8190, 'x');
    // With its two quotes this text would reach 8192 characters, and it is refused.
    EXPECT_EQ(function("escapearg", {C(long_text.c_str())}), "error 11");
}
