// Expressions compiled from text and run: operators on the type pairs that
// matter, short circuits with .NULL., containment, IIF, calls, and the
// errors recorded at compile time.
#include "codegen_harness.h"

namespace tarvokit::test {
namespace {

// `text` is compiled and run. `expected` is the result as the harness prints it: a type letter and
// the value, as in I:3 or C:abcd, X for null, or "error n" when error n is raised.
struct Row {
    char const* text;
    char const* expected;
};

using Expressions = CodegenFixture;

TEST_F(Expressions, ValuesOfOperatorsAndCalls) {
    // AND stops at a left operand that is false or null and returns it, so .NULL. AND .F. is null,
    // not false. OR stops only at true: after a null the right side still runs and the two are
    // merged, so .NULL. OR .T. is true and .NULL. OR .F. is null. 10 - 4 - 3 gives 3 only when
    // grouped from the left; from the right it would be 9.
    Row const rows[] = {
        {"1 + 2", "I:3"},
        {"2 * 3 + 1", "I:7"},
        {"10 - 4 - 3", "I:3"},
        {"7 % 4", "I:3"},
        {"1.5 + 1", "N:2.5"},
        {"-(3)", "I:-3"},
        {"- 2 * 3", "I:-6"},
        {"\"ab\" + \"cd\"", "C:abcd"},
        {"1 < 2", "L:.T."},
        {"2 <= 1", "L:.F."},
        {"3 > 2", "L:.T."},
        {"3 >= 4", "L:.F."},
        {"3 = 3", "L:.T."},
        {"3 <> 3", "L:.F."},
        {"\"ab\" == \"ab\"", "L:.T."},
        {"NOT .T.", "L:.F."},
        {"!.F.", "L:.T."},
        {".T. AND .T.", "L:.T."},
        {".T. AND .F.", "L:.F."},
        {".F. OR .T.", "L:.T."},
        {".F. OR .F.", "L:.F."},
        {".NULL. AND .F.", "X"},
        {".NULL. AND .T.", "X"},
        {".NULL. OR .F.", "X"},
        {".F. OR .NULL.", "X"},
        {".NULL. OR .T.", "L:.T."},
        {".T. OR .NULL.", "L:.T."},
        {"\"b\" $ \"abc\"", "L:.T."},
        {"\"z\" $ \"abc\"", "L:.F."},
        {"\"\" $ \"abc\"", "L:.F."},
        {"IIF(.NULL., \"a\", \"b\")", "C:b"},
        {"IIF(.T., 1, 2)", "I:1"},
        {"IIF(1 > 2, 1, 2)", "I:2"},
        {"AT(\"b\", \"abcb\")", "I:2"},
        {"AT(\"b\", \"abcb\", 2)", "I:4"},
        {"AT(\"b\", \"abcb\", 3)", "I:0"},
        {"AT(.NULL., \"abc\")", "X"},
        {"AT(\"b\", \"abc\", 0)", "error 11"},
        {"takes_many(1, 2, 3, 4)", "I:4"},
        {"twice(2 + 3)", "I:10"},
        {"mylib.encode(\"x\")", "I:1"},
        {"_testvar", "I:42"},
        {"_testvar + 1", "I:43"},
    };
    for (Row const& row : rows) EXPECT_EQ(eval(row.text), row.expected) << row.text;
}

// Columns count from 1. Too few arguments are reported at the start of the call, one too many at
// the surplus argument: in takes_c(1, 2) that is the 2 in column 12. In 1 + ("a" - 2) the error is
// recorded at column 1, where the whole sum starts, although the failing subtraction begins at
// column 6.
TEST_F(Expressions, CompileErrorsAreRecordedWhereTheyOccur) {
    struct ErrorRow {
        char const* text;
        int code;
        int column;  // start column of the recorded location
    } const rows[] = {
        {"IIF(.T., 1)", 11, 1},
        {"AT(\"a\")", 11, 1},
        {"AT(\"a\", \"b\", 1, 2)", 11, 17},
        {"CREATEOBJECT()", 11, 1},
        {"NEWOBJECT()", 11, 1},
        {"\"a\" - 2", 107, 1},
        {"1 + (\"a\" - 2)", 107, 1},
        {"\"a\" * 2", 11, 1},
        {".x", 1940, 1},
        {"takes_many()", 11, 1},
        {"takes_c(1, 2)", 11, 12},
    };
    for (auto const& row : rows) {
        int column = 0;
        EXPECT_EQ(compile_error(row.text, &column), row.code) << row.text;
        if (row.code) {
            EXPECT_EQ(column, row.column) << row.text;
        }
    }
}

// Text that cannot be parsed raises its error, so eval shows "error 10" and not the "compile n" of
// an error recorded during compilation.
TEST_F(Expressions, ASyntaxErrorRaises10) {
    EXPECT_EQ(eval("1 +"), "error 10");
    EXPECT_EQ(eval(""), "error 10");
}

TEST_F(Expressions, AFailedFoldPrintsNothing) {
    EXPECT_EQ(eval("\"a\" - 2"), "compile 107");
    // Folding runs the constant operation while compiling. Even when that run fails, nothing may
    // reach the screen and the stack's screen override must be null again, or it would outlive the
    // fold.
    EXPECT_EQ(screen.out, "");
    EXPECT_EQ(stack->screen_override, nullptr);
}

// The variables of an expression, set by an outer program that calls the
// expression's program as a user function.
struct WithVariables : CodegenFixture {
    // Runs `text` with private x = .F. and private a = "abc" defined.
    std::string run_with_variables(char const* text) {
        BuildInput input(stack);
        Program const* inner = nullptr;
        try {
            // A failure to compile is returned in the same "error n" form as a failure of the run
            // below, so a row need not say which of the two it expects.
            inner = build(text, input);
        } catch (RuntimeError const& e) {
            return "error " + std::to_string(e.number);
        }
        UserFunction fn(const_cast<Program*>(inner));
        // The outer program pushes each value and stores it by name after defining the private.
        // The privates are still alive during the call, which is how the inner program finds x and
        // a by name.
        ProgramBuilder b;
        b.add<VmOpDefPrivateSymbol>(sym("x"));
        b.add<VmOpReadConstFalse>();
        b.add<VmOpWriteMemarByName>(sym("x"));
        b.add<VmOpDefPrivateSymbol>(sym("a"));
        b.add<VmOpReadConstString>(str("abc"));
        b.add<VmOpWriteMemarByName>(sym("a"));
        b.add<VmOpEspAlloc>();
        b.add<VmOpCallUserFunction>(&fn, 0);
        b.add<VmOpReturnValue>();
        std::unique_ptr<Program> outer(b.build());
        Variant r;
        try {
            execute_program(stack, 0, false, outer.get(), &r);
        } catch (RuntimeError const& e) {
            // The result is released on the failing path too, as the call may have stored
            // something in it before the error.
            r.release(stack);
            return "error " + std::to_string(e.number);
        }
        std::string s = show(r);
        r.release(stack);
        return s;
    }
};

TEST_F(WithVariables, NamesReadVariables) {
    // y is not defined, so reading it raises 12. x AND y still gives .F. because x is false and
    // the jump skips y. newvar is not defined either, but takes_refstar creates it when it takes
    // the reference.
    Row const rows[] = {
        {"(x AND y) OR .T.", "L:.T."},
        {"x AND y", "L:.F."},
        {"y", "error 12"},
        {"m.x", "L:.F."},
        {"a + \"d\"", "C:abcd"},
        {"\"b\" $ a", "L:.T."},
        {"LEN(a)", "I:3"},
        {"takes_c(a)", "I:1"},
        {"takes_refstar(@newvar)", "I:1"},
        {"IIF(x, 1, a)", "C:abc"},
    };
    for (Row const& row : rows) EXPECT_EQ(run_with_variables(row.text), row.expected) << row.text;
}

}  // namespace
}  // namespace tarvokit::test
