// ERROR(), MESSAGE(), AERROR(), ALISTALLERRORS(), PROGRAM() and ASTACKINFO()
// inside running programs, and the rows these reports fill.
#include <gtest/gtest.h>

#include <string>

#include "builtins/row_fixture.h"
#include "program_fixture.h"
#include "tarvokit/array.h"
#include "tarvokit/value_interface.h"

namespace tarvokit::test {
namespace {

using ReportTest = ProgramFixture;

// The brackets make an empty MESSAGE() visible in the joined output. AERROR() answers 0 rows while
// no error is recorded.
TEST_F(ReportTest, NothingIsReportedBeforeTheFirstError) {
    EXPECT_EQ(run("DIMENSION a(2)\n"
                  "? ERROR()\n"
                  "? \"[\" + MESSAGE() + \"]\"\n"
                  "? AERROR(a)\n"),
              "0|[]|0")
        << screen.err;
}

// The record outlives its handler and the statements that succeed after it;
// the next error replaces it.
TEST_F(ReportTest, TheLastCaughtErrorIsReported) {
    // ERROR 12 puts its argument into the message and also into column 3. The array starts with
    // one element, yet a[1,7] can be read afterwards, so AERROR() reshapes it. ERROR with only a
    // text is recorded as number 1098 with that text as its message, and AERROR() still answers
    // one row because the new record replaces the old one.
    EXPECT_EQ(run("TRY\nERROR 12, \"xyz\"\nCATCH TO e\nENDTRY\n"
                  "x = 1\n"
                  "? ERROR()\n"
                  "? MESSAGE()\n"
                  "? MESSAGE(1)\n"
                  "DIMENSION a(1)\n"
                  "? AERROR(a)\n"
                  "? a[1,1]\n"
                  "? a[1,2]\n"
                  "? a[1,3]\n"
                  "? a[1,4]\n"
                  "? a[1,7]\n"
                  "TRY\nERROR \"boom\"\nCATCH\nENDTRY\n"
                  "? ERROR()\n"
                  "? MESSAGE()\n"
                  "? AERROR(a)\n"
                  "? a[1,1]\n"),
              "12|Variable 'xyz' is not found.|Variable 'xyz' is not found.|1|12|"
              "Variable 'xyz' is not found.|xyz|false|false|1098|boom|1|1098")
        << screen.err;
}

TEST_F(RowFixture, AListAllErrorsListsTheTableByNumber) {
    Variant a;
    a.dimension(stack, 1, 0);
    EXPECT_EQ(call_function_row(rt, stack, "alistallerrors", {Ref(&a)}), "I:112");
    Array const* rows = VarGetArray(&a);
    // The row count is asserted before the reads below, which rely on rows 1 to 112 being there. A
    // change to the size of the error table has to be carried into each 112 in this test.
    ASSERT_EQ(ArrayNumRows(rows), 112u);
    ASSERT_EQ(ArrayNumColumns(rows), 2u);
    EXPECT_EQ(VarGetInt64(ReadArrayItem(rows, 1, 1)), 1);
    EXPECT_EQ(VarGetString(ReadArrayItem(rows, 1, 2)).u8str(), "File does not exist.");
    // Starts at 2 because each row is compared with the one before it. Equal neighbours pass, so a
    // number may appear more than once.
    for (size_t row = 2; row <= 112; ++row)
        EXPECT_LE(VarGetInt64(ReadArrayItem(rows, row - 1, 1)), VarGetInt64(ReadArrayItem(rows, row, 1)))
            << row;
    a.release(stack);

    // A reference to a variable that is not an array is refused by both functions, and the
    // variable keeps its integer type.
    Variant scalar;
    scalar.set_integer(4);
    EXPECT_EQ(call_function_row(rt, stack, "alistallerrors", {Ref(&scalar)}), "error 11");
    EXPECT_EQ(call_function_row(rt, stack, "astackinfo", {Ref(&scalar)}), "error 11");
    EXPECT_EQ(scalar.type, type_integer);
}

// Without a running frame there is no program to name.
TEST_F(RowFixture, ProgramWithoutAFrame) {
    EXPECT_EQ(call_function_row(rt, stack, "program", {}), "C:");
    // 2^40 does not fit in 32 bits and raises 39, even though there is no frame to look up.
    EXPECT_EQ(call_function_row(rt, stack, "program", {I(int64_t{1} << 40)}), "error 39");
}

TEST_F(ReportTest, ProgramNamesTheFramesOutermostFirst) {
    // Inside f there are two frames. PROGRAM() and PROGRAM(0) name the running one, PROGRAM(1) the
    // outermost, PROGRAM(-1) answers the depth 2, and a level past the depth gives an empty
    // string.
    EXPECT_EQ(run("? PROGRAM()\n"
                  "f()\n"
                  "FUNCTION f\n"
                  "? PROGRAM() == PROGRAM(0)\n"
                  "? UPPER(PROGRAM())\n"
                  "? PROGRAM(1)\n"
                  "? PROGRAM(-1)\n"
                  "? \"[\" + PROGRAM(99) + \"]\"\n" +
                      caught("? PROGRAM(2^40)"),
                  "evaluation.prg"),
              "evaluation|true|F|evaluation|2|[]|39")
        << screen.err;
}

TEST_F(ReportTest, AStackInfoHasOneRowPerFrame) {
    // The leading 2 is printed by f itself, before the main program reads the array. Column 5
    // holds the line a frame has reached: 2 for the call f(@a) and 14 for the ASTACKINFO line,
    // counted from the top of the whole text. Adding or removing a line of the program shifts
    // these numbers.
    EXPECT_EQ(run("DIMENSION a(1)\n"
                  "f(@a)\n"
                  "? a[1,1]\n"
                  "? a[1,3]\n"
                  "? a[1,5]\n"
                  "? a[1,2] == a[1,4]\n"
                  "? \"stack.prg\" $ LOWER(a[1,2])\n"
                  "? ISNULL(a[1,6])\n"
                  "? a[2,1]\n"
                  "? UPPER(a[2,3])\n"
                  "? a[2,5]\n"
                  "FUNCTION f(b)\n"
                  "x = 1\n"
                  "? ASTACKINFO(b)\n",
                  "stack.prg"),
              "2|1|stack|2|true|true|true|2|F|14")
        << screen.err;
}

}  // namespace
}  // namespace tarvokit::test
