// The test hooks and the SCAN macro initialiser as programs call them.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"

namespace tarvokit::test {
namespace {

using TestHooksTest = ProgramFixture;

// Without a debugger attached __DEBUGBREAK() does nothing and the program
// goes on.
TEST_F(TestHooksTest, HooksAnswerAndTheProgramGoesOn) {
    EXPECT_EQ(run("? __TEST_FCVT()\n"
                  "? __DEBUGBREAK()\n"
                  "? \"after\"\n"),
              "true|false|after")
        << screen.err;
}

TEST_F(TestHooksTest, ScanInitialiserTakesOnlyAScan) {
    EXPECT_EQ(run("a = 0\nb = 0\nx = 0\n" + caught("__INIT_SCAN_FROM_MACRO(\"IF .T.\", @a, @b)") +
                  caught("__INIT_SCAN_FROM_MACRO(\"SCAN FOR\", @a, @b)") +
                  "? __INIT_SCAN_FROM_MACRO(\"SCAN REST FOR x > 1\", @a, @b)\n"
                  "? a.evaluate()\n"
                  "x = 5\n"
                  "? a.evaluate()\n"
                  "? b.evaluate()\n"),
              "10|10|false|false|true|true")
        << screen.err;
}

// Without REST or WHILE the loop starts from the first record, which needs
// a table; the clauses are stored before that.
TEST_F(TestHooksTest, ScanInitialiserWithoutRestNeedsATable) {
    EXPECT_EQ(run("a = 0\nb = 0\n" + caught("__INIT_SCAN_FROM_MACRO(\"SCAN FOR .T.\", @a, @b)") +
                  caught("__INIT_SCAN_FROM_MACRO(\"SCAN WHILE .F.\", @a, @b)") + "? b.evaluate()\n"),
              "52|false")
        << screen.err;
}

}  // namespace
}  // namespace tarvokit::test
