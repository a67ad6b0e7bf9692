// The test hooks and the SCAN macro initialiser as programs call them.
#include <gtest/gtest.h>

#include <string>

#include <filesystem>

#include "builtins/row_fixture.h"
#include "program_fixture.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "support/source_paths.h"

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

namespace tarvokit::test {
namespace {

// Over a real table: without REST the initialiser moves to the first
// record, with REST it leaves the record pointer where it is.
TEST_F(RowFixture, ScanInitialiserStartsFromTheFirstRecord) {
    std::string path = std::string(fixtures_dir()) + "/t30-basic.dbf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixture absent";
    auto table = Table_Object::use(stack, String(path.c_str()), true, true);
    current_session(stack)->assign(table, &rt->vm->symbols, String("basic"), 1, false);
    Variant a, b;
    table->go(stack, 3);
    EXPECT_EQ(call_function_row(rt, stack, "__init_scan_from_macro",
                                {C("SCAN REST FOR .T."), Ref(&a), Ref(&b)}),
              "L:.F.");
    EXPECT_EQ(table->recno(), 3u);
    EXPECT_EQ(call_function_row(rt, stack, "__init_scan_from_macro",
                                {C("SCAN FOR .T."), Ref(&a), Ref(&b)}),
              "L:.F.");
    EXPECT_EQ(table->recno(), 1u);
    EXPECT_EQ(a.type, type_object);
    EXPECT_EQ(b.type, type_object);
    a.release(stack);
    b.release(stack);
    table.release_internal(stack);
}

}  // namespace
}  // namespace tarvokit::test
