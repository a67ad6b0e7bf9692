// EVALUATE(), TYPE(), EXECSCRIPT() and __REGRESSION1() inside running
// programs: the caller's locals are visible, errors pass (or become "U" for
// TYPE), and a text that evaluates itself stops at the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "builtins/row_fixture.h"
#include "program_fixture.h"
#include "vm/vm_stack.h"

namespace tarvokit::test {
namespace {

using EvaluationTest = ProgramFixture;

TEST_F(EvaluationTest, EvaluateSeesTheCallersLocals) {
    EXPECT_EQ(run("? EVALUATE(\"1+2\")\n"
                  "? f()\n"
                  "FUNCTION f\nLOCAL n\nn = 4\nRETURN EVALUATE(\"n * 2\")\n"),
              "3|8")
        << screen.err;
}

TEST_F(EvaluationTest, ExecScriptTakesTheArgumentsAfterTheText) {
    EXPECT_EQ(run("? EXECSCRIPT(\"LPARAMETERS a\" + CHR(10) + \"RETURN a * 2\", 21)\n" +
                  caught("? EXECSCRIPT(\"LPARAMETERS a\" + CHR(10) + \"RETURN a\", 1, 2)") +
                  "? \"after\"\n"),
              "42|94|after")
        << screen.err;
}

TEST_F(EvaluationTest, TypeNamesTheValueAndAnyErrorIsU) {
    EXPECT_EQ(run("? TYPE(\"1+\")\n"
                  "? TYPE(\"'x'\")\n"
                  "? TYPE(\".NULL.\")\n"
                  "? TYPE(\"DATE()\")\n"
                  "? TYPE(\"0h41\")\n"
                  "? TYPE(\"nosuchvar\")\n"
                  "? TYPE(\"1 + 'a'\")\n"
                  "? \"next\"\n"),
              "U|C|X|D|Q|U|U|next")
        << screen.err;
}

TEST_F(EvaluationTest, BadTextsRaiseTheirErrors) {
    EXPECT_EQ(run(caught("? EVALUATE(5)") + caught("? TYPE(5)") + caught("? EXECSCRIPT(5)") +
                  caught("? EVALUATE(\"1 +\")") + caught("? EVALUATE(\"nosuchvar\")")),
              "11|11|11|10|12")
        << screen.err;
}

// Each EVALUATE runs on its caller's frame, so only the nesting counter can
// stop a text that evaluates itself; the program goes on afterwards.
TEST_F(EvaluationTest, SelfEvaluationStopsAtTheNestingLimit) {
    EXPECT_EQ(run("c = \"EVALUATE(c)\"\n" + caught("? EVALUATE(c)") + caught("? TYPE(c)") +
                  "? \"after\"\n? EVALUATE(\"1+1\")\n"),
              "103|U|after|2")
        << screen.err;
}

TEST_F(EvaluationTest, Regression1AnswersItsSecondArgument) {
    EXPECT_EQ(run("? __REGRESSION1(\"1+2\", 5)\n"), "5") << screen.err;
}

// The counter is per stack (a thread's stack counts its own texts): the
// level past the limit raises 103 and leaves the stack as it was.
TEST_F(RowFixture, NestingLimitIsCountedPerStack) {
    VmStack other(rt->vm);
    Memvar* top = other.esp;
    other.statement_text_depth = 127;
    EXPECT_EQ(call_function_row(rt, &other, "evaluate", {C("1+2")}), "I:3");
    other.statement_text_depth = 128;
    EXPECT_EQ(call_function_row(rt, &other, "evaluate", {C("1+2")}), "error 103");
    EXPECT_EQ(call_function_row(rt, &other, "type", {C("1+2")}), "C:U");
    EXPECT_EQ(call_function_row(rt, stack, "evaluate", {C("1+2")}), "I:3");
    EXPECT_EQ(other.statement_text_depth, 128u);
    EXPECT_EQ(other.esp, top);
}

}  // namespace
}  // namespace tarvokit::test
