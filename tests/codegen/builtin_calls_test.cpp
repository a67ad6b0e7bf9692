// Compiled calls of the text and value built-ins: arguments converted by
// their signatures before the handler runs, abbreviations, and the calls
// that the trim, LEFT and SUBSTR hooks let the compiler fold.
#include "codegen_harness.h"

namespace tarvokit::test {
namespace {

struct Row {
    char const* text;
    char const* expected;
};

using BuiltinCalls = CodegenFixture;

// eval() prefixes a value with its type letter. "compile N" means the build recorded the error,
// "error N" that one was raised with none recorded: the same number 11 appears in both forms
// below.
TEST_F(BuiltinCalls, RunThroughTheirSignatures) {
    // LEFT with 1.9 gives one character, so the count is cut to 1 and not rounded to 2. PADL needs
    // three fill characters and repeats "xy" into "xyx". MIN keeps the integer 1 although 1.0 is
    // equal to it.
    Row const rows[] = {
        {"SUBS(\"abcde\", 2, 2)", "C:bc"},
        {"substr(\"abcde\", 4)", "C:de"},
        {"LEFT(\"abc\", 1.9)", "C:a"},
        {"SUBSTR(5, 1)", "compile 11"},
        {"LEFT(\"abc\", \"x\")", "compile 107"},
        {"LEN(.NULL.)", "X"},
        {"LEN(\"abc\")", "I:3"},
        {"PROPER(.NULL.)", "error 11"},
        {"STR(123.456, 7, 2)", "C: 123.46"},
        {"STR(-5)", "C:        -5"},
        {"VAL(\"1.50\")", "N:1.5"},
        {"PADL(\"ab\", 5, \"xy\")", "C:xyxab"},
        {"TRANSFORM(-42, \"@L 9999\")", "C:-042"},
        {"MIN(2, 1, 1.0)", "I:1"},
        {"EVL(0, 5)", "I:5"},
        {"VARTYPE(.NULL.)", "C:X"},
        {"GETWORDCOUNT(\"  a  b  \")", "I:2"},
        {"ALLT(\"  a  \")", "C:a"},
        {"REPL(\"ab\", 2)", "C:abab"},
    };
    for (Row const& row : rows) EXPECT_EQ(eval(row.text), row.expected) << row.text;
}

TEST_F(BuiltinCalls, HookedCallsOfConstantsAreFolded) {
    Row const rows[] = {
        {"ALLTRIM(\"  ab  \")", "CONST_STRING RETURN_VALUE"},
        {"LEFT(\"abc\", 2)", "CONST_STRING RETURN_VALUE"},
        {"SUBSTR(\"abcde\", 2)", "CONST_STRING RETURN_VALUE"},
        {"RTRIM(\"ab  \")", "CONST_STRING RETURN_VALUE"},
    };
    // A call left unfolded would show up here as CALL_NATIVE with its argument count.
    for (Row const& row : rows) EXPECT_EQ(layout(row.text), row.expected) << row.text;
    // The bar makes the trimmed end visible: a blank left after "ab" would stand before it.
    EXPECT_EQ(eval("ALLTRIM(\"  ab  \") + \"|\""), "C:ab|");
    EXPECT_EQ(eval("SUBSTR(\"abcde\", 2, 9)"), "C:bcde");
}

TEST_F(BuiltinCalls, HooksGiveTheResultRecord) {
    BuildInput input(stack);
    std::unique_ptr<Program const> p(build("LEFT(v, 2)", input));
    EXPECT_EQ(p->result_type.type, 0x1A);
    EXPECT_FALSE(p->result_type.is_constant);
    // The length comes from the constant count 2, although v itself is not constant. Without a
    // count, as in the SUBSTR call below, it is -1.
    EXPECT_EQ(p->result_type.length, 2);

    // Each build gets its own input, because build() imports both libraries into the one it is
    // given.
    BuildInput second(stack);
    p.reset(build("SUBSTR(v, 2)", second));
    EXPECT_EQ(p->result_type.type, 0x1A);
    EXPECT_EQ(p->result_type.length, -1);
}

}  // namespace
}  // namespace tarvokit::test
