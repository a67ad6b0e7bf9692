// ADDPROPERTY(), REMOVEPROPERTY(), GETPEM(), PEMSTATUS(), AMEMBERS(),
// AINSTANCE(), INCREMENTREF() and DECREMENTREF() over objects of classes
// defined in the program.
#include <gtest/gtest.h>

#include <string>

#include "builtins/row_fixture.h"
#include "program_fixture.h"
#include "vm/function_signature.h"
#include "vm/library.h"

namespace tarvokit::test {
namespace {

// A class with two properties whose names sort differently by code point
// and without case, a protected property and a method.
constexpr char const* class_c =
    "DEFINE CLASS c AS custom\n"
    "Zeta = 1\n"
    "alpha = 2\n"
    "PROTECTED p\n"
    "p = 3\n"
    "FUNCTION m\nRETURN 4\n"
    "ENDDEFINE\n";

// Most tests here run a whole program and compare its printed lines, joined by "|", with one
// string. Expected errors go through caught(), so their numbers take their place in the same
// sequence. Any extra, missing or reordered line therefore fails the test. The two RowFixture
// tests at the end call the library rows directly, because they need a hand-built reference or the
// declared signature.
struct ObjectMembersTest : ProgramFixture {
    // The class text is appended after the main code, so `main` has to end with a line break;
    // otherwise DEFINE CLASS would run into its last statement.
    std::string run_with_class(std::string const& main) { return run(main + class_c); }
};

TEST_F(ObjectMembersTest, AddPropertyAddsOrAssigns) {
    // A second ADDPROPERTY on the same name assigns instead of failing, and this holds for the
    // class's own Zeta too. Bounds in the name create an array: "arr[3]" has 3 elements, "mm[2,3]"
    // 2 rows and 3 columns. Without a value the property starts as false. The last line reads x
    // through GETPEM and must see 6, the second assignment.
    EXPECT_EQ(run_with_class("o = CREATEOBJECT(\"c\")\n"
                             "? ADDPROPERTY(o, \"x\", 5)\n"
                             "? o.x\n"
                             "? ADDPROPERTY(o, \"x\", 6)\n"
                             "? o.x\n"
                             "? ADDPROPERTY(o, \"Zeta\", 7)\n"
                             "? o.Zeta\n"
                             "? ADDPROPERTY(o, \"arr[3]\")\n"
                             "? ALEN(o.arr)\n"
                             "? ADDPROPERTY(o, \"mm[2,3]\")\n"
                             "? ALEN(o.mm, 1)\n"
                             "? ALEN(o.mm, 2)\n"
                             "? ADDPROPERTY(o, \"y\")\n"
                             "? o.y\n"
                             "? GETPEM(o, \"x\")\n"),
              "true|5|true|6|true|7|true|3|true|2|3|true|false|6")
        << screen.err;
}

TEST_F(ObjectMembersTest, AddPropertyRejectsOtherShapes) {
    // A non-object and names that are not plain identifiers are error 11. Array bounds on a
    // property the class defines are error 1001, and the final line shows that Zeta kept its value
    // 1.
    EXPECT_EQ(run_with_class("o = CREATEOBJECT(\"c\")\n" + caught("? ADDPROPERTY(5, \"x\")") +
                             caught("? ADDPROPERTY(o, \"1+2\")") + caught("? ADDPROPERTY(o, \"a b\")") +
                             caught("? ADDPROPERTY(o, \"Zeta[2]\")") + "? o.Zeta\n"),
              "11|11|11|1001|1")
        << screen.err;
}

TEST_F(ObjectMembersTest, RemovePropertyOnlyRemovesAddedOnes) {
    // The TRY for Zeta is written out because caught() prints only the number and the message is
    // wanted as well. A name that does not exist gives the same 1760 as a class member. PEMSTATUS
    // with 5 shows that x is really gone after its removal.
    EXPECT_EQ(run_with_class("o = CREATEOBJECT(\"c\")\n"
                             "? ADDPROPERTY(o, \"x\", 5)\n"
                             "? REMOVEPROPERTY(o, \"x\")\n"
                             "? PEMSTATUS(o, \"x\", 5)\n"
                             "TRY\n? REMOVEPROPERTY(o, \"Zeta\")\nCATCH TO e\n? e.ErrorNo\n? e.Message\nENDTRY\n" +
                             caught("? REMOVEPROPERTY(o, \"nosuch\")") + "? o.Zeta\n"),
              "true|true|false|1760|Property 'Zeta' is a class-member.|1760|1")
        << screen.err;
}

TEST_F(ObjectMembersTest, GetPemAndPemStatus) {
    // Selector 2 tells whether a member is protected, 3 names its kind and 5 whether it exists.
    // For an unknown name 5 answers false, while 3 raises error 11. From outside the class, GETPEM
    // on the protected p fails with 1734, just as for a missing name. Selectors 0 and 4 are error
    // 1001, and 0 is so even though x does not exist here. "ZETA" is found regardless of case.
    EXPECT_EQ(run_with_class("o = CREATEOBJECT(\"c\")\n"
                             "? GETPEM(o, \"alpha\")\n"
                             "? PEMSTATUS(o, \"p\", 2)\n"
                             "? PEMSTATUS(o, \"alpha\", 2)\n"
                             "? PEMSTATUS(o, \"m\", 3)\n"
                             "? PEMSTATUS(o, \"Zeta\", 3)\n"
                             "? PEMSTATUS(o, \"ZETA\", 1)\n"
                             "? PEMSTATUS(o, \"nosuch\", 5)\n" +
                             caught("? GETPEM(o, \"nosuch\")") + caught("? GETPEM(o, \"p\")") +
                             caught("? PEMSTATUS(o, \"nosuch\", 3)") + caught("? PEMSTATUS(o, \"x\", 0)") +
                             caught("? PEMSTATUS(o, \"Zeta\", 4)")),
              "2|true|false|Method|Property|true|false|1734|1734|11|1001|1001")
        << screen.err;
}

TEST_F(ObjectMembersTest, AMembersInCodePointOrder) {
    // Without a third argument the array is resized to one dimension and holds properties only, so
    // ALEN(a, 2) is 0 and "m" is not found. The test for > 0 matters: a missing Zeta would scan as
    // 0 and pass as lying before alpha. With 1 there are two columns, name and kind. The loop
    // prints PROPERTY before METHOD, which also shows alpha listed ahead of m.
    EXPECT_EQ(run_with_class("o = CREATEOBJECT(\"c\")\n"
                             "DIMENSION a(1)\n"
                             "n = AMEMBERS(a, o)\n"
                             "? n = ALEN(a)\n"
                             "? ALEN(a, 2)\n"
                             "? ASCAN(a, \"Zeta\") > 0 AND ASCAN(a, \"Zeta\") < ASCAN(a, \"alpha\")\n"
                             "? ASCAN(a, \"m\")\n"
                             "n = AMEMBERS(a, o, 1)\n"
                             "? ALEN(a, 2)\n"
                             "FOR i = 1 TO n\n"
                             "IF UPPER(a[i, 1]) == \"M\"\n? a[i, 2]\nENDIF\n"
                             "IF a[i, 1] == \"alpha\"\n? a[i, 2]\nENDIF\n"
                             "ENDFOR\n" +
                             caught("? AMEMBERS(a, o, 2)") + caught("? AMEMBERS(a, 5)")),
              "true|0|true|0|2|PROPERTY|METHOD|11|11")
        << screen.err;
}

// The live instances, taken only while alive: an object whose DESTROY runs
// is not among them, even for AINSTANCE called from that DESTROY.
TEST_F(ObjectMembersTest, AInstanceListsTheLiveInstances) {
    // The array itself holds references, so it is shrunk and its remaining element overwritten
    // before o3 is cleared; otherwise it could keep that object alive and the count at 3. With no
    // match the answer is 0 and b keeps its size and content. Clearing d1 prints 1 and 0: only d2
    // is listed, and `this` is not found. After "done", the end of the program destroys d2, which
    // prints 0 and 0.
    EXPECT_EQ(run_with_class("o1 = CREATEOBJECT(\"c\")\n"
                             "o2 = CREATEOBJECT(\"c\")\n"
                             "o3 = CREATEOBJECT(\"c\")\n"
                             "DIMENSION a(1)\n"
                             "? AINSTANCE(a, \"c\")\n"
                             "? ALEN(a)\n"
                             "? ASCAN(a, o2) > 0\n"
                             "DIMENSION a(1)\n"
                             "a[1] = 0\n"
                             "o3 = .NULL.\n"
                             "? AINSTANCE(a, \"c\")\n"
                             "DIMENSION b(2)\n"
                             "b[1] = \"kept\"\n"
                             "? AINSTANCE(b, \"nosuch\")\n"
                             "? ALEN(b)\n"
                             "? b[1]\n"
                             "d1 = CREATEOBJECT(\"d\")\n"
                             "d2 = CREATEOBJECT(\"d\")\n"
                             "d1 = .NULL.\n"
                             "? \"done\"\n"
                             "DEFINE CLASS d AS custom\n"
                             "FUNCTION destroy\n"
                             "DIMENSION z(1)\n"
                             "? AINSTANCE(z, \"d\")\n"
                             "? ASCAN(z, this)\n"
                             "ENDDEFINE\n"),
              "3|3|true|2|0|2|kept|1|0|done|0|0")
        << screen.err;
}

TEST_F(ObjectMembersTest, ReferenceCountHooks) {
    // Both functions answer the count as it was before the call: 0 and 1 on the way up, then 2, 1
    // and 0 on the way down. The third decrement finds 0 and must not take away the variable's own
    // reference, which reading o.Zeta afterwards confirms.
    EXPECT_EQ(run_with_class("o = CREATEOBJECT(\"c\")\n"
                             "? INCREMENTREF(o)\n"
                             "? INCREMENTREF(o)\n"
                             "? DECREMENTREF(o)\n"
                             "? DECREMENTREF(o)\n"
                             "? DECREMENTREF(o)\n"
                             "? o.Zeta\n" +
                             caught("? INCREMENTREF(.NULL.)")),
              "0|1|2|1|0|1|11")
        << screen.err;
}

// A reference whose object is gone is an argument error, not a crash.
TEST_F(RowFixture, DeadReferencesAreArgumentErrors) {
    auto* control = new object_ctl_st{{1}, {0}, {false}, false};
    Variant dead;
    // A control block paired with a null object pointer stands for a reference that has outlived
    // its object.
    dead.o = {control, nullptr};
    dead.type = type_object;
    // Each call receives its own copy of the dead reference. The closure captures `dead` by
    // reference, so it must not be used after the release below.
    Arg pass_dead = [&](Variant& x) { dead.copy(&x); };
    EXPECT_EQ(call_function_row(rt, stack, "getpem", {pass_dead, C("x")}), "error 11");
    EXPECT_EQ(call_function_row(rt, stack, "incrementref", {pass_dead}), "error 11");
    EXPECT_EQ(call_function_row(rt, stack, "pemstatus", {pass_dead, C("x"), I(1)}), "error 11");
    // The failed calls must not leave a strong count behind on an object that no longer exists.
    // The block is read before the release, which gives up the test's hold on it.
    EXPECT_EQ(control->strong.load(), 0);
    dead.release(stack);
}

// PROGRAM(-1) answers an integer and PEMSTATUS(..., 3) text: their rows
// leave the result type open.
TEST_F(RowFixture, ReportRowsLeaveTheirResultTypeOpen) {
    for (char const* name : {"program", "pemstatus"}) {
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
        // The fatal assertions protect the lines after them: f is dereferenced next, and params[0]
        // needs one entry to exist.
        ASSERT_NE(f, nullptr) << name;
        ASSERT_EQ(f->result.params.size(), 1u) << name;
        EXPECT_EQ(f->result.params[0].type, SigAny) << name;
    }
    EXPECT_EQ(call_function_row(rt, stack, "program", {I(-1)}), "C:");
}

}  // namespace
}  // namespace tarvokit::test
