// The operations compiled for the edge cases of expression code: jumps and
// their threading, argument checks and conversions, references, intrinsics,
// paths, folding, and the result records.
#include "codegen_harness.h"

namespace tarvokit::test {
namespace {

// `expected` lists the compiled operations in order. A number after ">" is the index of the jump's
// target, counted from 0, and the number after CALL_NATIVE is its argument count. A "?" after a
// cast marks a parameter that accepts null.
struct Row {
    char const* text;
    char const* expected;
};

using Layout = CodegenFixture;

// Each row pins the exact sequence, so a change in how operands are compiled shows up here even
// when the computed value stays the same. Rows that differ in one detail, such as takes_ref(@v)
// and takes_refstar(@v), show which declaration selects which operation.
TEST_F(Layout, OperationSequences) {
    // In (a AND b) OR c the false jump of a would land on the OR's own test at 3. That test jumps
    // only on true, and the value is known to be false or null, so the jump is sent on to 4, where
    // c is read. The true jump goes to 6, past OR_MERGE, since there is no second value to merge.
    // In twice(2 + 3) the argument folds to 5 and then the call folds too, while nosuch(1 + 2)
    // folds only its argument because the callee is not known yet.
    Row const rows[] = {
        // comparisons are never folded
        {"1 < 2", "CONST_INTEGER CONST_INTEGER LT RETURN_VALUE"},
        {"\"a\" = \"a\"", "CONST_STRING CONST_STRING EQ RETURN_VALUE"},
        // AND chains jump to where the value is used; past an OR's test
        {"a AND b AND c",
         "READ_BY_NAME COND_FALSE_JUMP_KEEP>5 READ_BY_NAME COND_FALSE_JUMP_KEEP>5 READ_BY_NAME "
         "RETURN_VALUE"},
        {"(a AND b) OR c",
         "READ_BY_NAME COND_FALSE_JUMP_KEEP>4 READ_BY_NAME COND_TRUE_JUMP_KEEP>6 READ_BY_NAME "
         "OR_MERGE RETURN_VALUE"},
        {"a OR b", "READ_BY_NAME COND_TRUE_JUMP_KEEP>4 READ_BY_NAME OR_MERGE RETURN_VALUE"},
        // conversions only where the static type differs
        {"takes_c(\"x\")", "ESP_ALLOC CONST_STRING CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_c(v)", "ESP_ALLOC READ_BY_NAME CAST_STRING CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_cn(v)", "ESP_ALLOC READ_BY_NAME CAST_STRING? CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_c(\"a\" + v)",
         "ESP_ALLOC CONST_STRING READ_BY_NAME ADD CAST_STRING CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_any(v)", "ESP_ALLOC READ_BY_NAME CHECK_NOT_NULL CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_anyn(v)", "ESP_ALLOC READ_BY_NAME CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_arr(@v)", "ESP_ALLOC READ_POINTER CHECK_ARGUMENT:12/1 CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_arrn(v)", "ESP_ALLOC READ_BY_NAME CHECK_ARGUMENT:12/4 CALL_NATIVE:1 RETURN_VALUE"},
        // by reference: READ_POINTER_OR_CREATE with "*", else READ_POINTER;
        // "$" falls back to the value
        {"takes_ref(@v)", "ESP_ALLOC READ_POINTER CHECK_NOT_NULL CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_refstar(@v)",
         "ESP_ALLOC READ_POINTER_OR_CREATE CHECK_NOT_NULL CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_ref(v)", "ESP_ALLOC READ_POINTER CHECK_NOT_NULL CALL_NATIVE:1 RETURN_VALUE"},
        {"takes_refval(v + 1)",
         "ESP_ALLOC READ_BY_NAME CONST_INTEGER ADD CHECK_NOT_NULL CALL_NATIVE:1 RETURN_VALUE"},
        // intrinsics
        {"IIF(c, 1, 2)",
         "READ_BY_NAME COND_FALSE_JUMP>4 CONST_INTEGER JUMP>5 CONST_INTEGER RETURN_VALUE"},
        {"IIF(.T., 1)", "compile 11"},
        {"DODEFAULT(1, 2)",
         "ESP_ALLOC ESP_ALLOC CONST_INTEGER CONST_INTEGER CALL_NATIVE:3 RETURN_VALUE"},
        {"NEWOBJECT(a, b, c, d, e)",
         "ESP_ALLOC READ_BY_NAME CAST_STRING READ_BY_NAME CAST_STRING? READ_BY_NAME CAST_STRING? "
         "READ_BY_NAME READ_BY_NAME CALL_NATIVE:5 RETURN_VALUE"},
        {"CREATEOBJECT(a, b)",
         "ESP_ALLOC READ_BY_NAME CAST_STRING READ_BY_NAME CALL_NATIVE:2 RETURN_VALUE"},
        {"iif(c, 1, 2)",
         "READ_BY_NAME COND_FALSE_JUMP>4 CONST_INTEGER JUMP>5 CONST_INTEGER RETURN_VALUE"},
        // containment is AT(left, right) > 0
        {"a $ b",
         "ESP_ALLOC READ_BY_NAME CAST_STRING? READ_BY_NAME CAST_STRING? CALL_NATIVE:2 "
         "CONST_INTEGER GT RETURN_VALUE"},
        // calls left for the linker, bound by name without a module
        {"nosuch(1, v)", "ESP_ALLOC CONST_INTEGER READ_BY_NAME CALL_BY_NAME RETURN_VALUE"},
        {"nosuch(1 + 2)", "ESP_ALLOC CONST_INTEGER CALL_BY_NAME RETURN_VALUE"},
        {"nosuch(@v)", "ESP_ALLOC READ_POINTER CALL_BY_NAME RETURN_VALUE"},
        {"nosuch(@v.w)",
         "ESP_ALLOC ESP_ALLOC READ_FILE_OBJECT_OR_MEMVAR READ_PROPERTY_POINTER CALL_BY_NAME "
         "RETURN_VALUE"},
        // variables, the M. form, elements, paths
        {"m.v", "READ_MEMVAR RETURN_VALUE"},
        {"v[1, 2]", "ESP_ALLOC CONST_INTEGER CONST_INTEGER READ_ITEM RETURN_VALUE"},
        {"a.b.c",
         "ESP_ALLOC ESP_ALLOC READ_FILE_OBJECT_OR_MEMVAR READ_PROPERTY READ_PROPERTY "
         "RETURN_VALUE"},
        {"m.a.b", "ESP_ALLOC READ_MEMVAR READ_PROPERTY RETURN_VALUE"},
        {"a.b(1)", "ESP_ALLOC READ_FILE_OBJECT_OR_MEMVAR CONST_INTEGER CALL_METHOD RETURN_VALUE"},
        {"a.b[2]",
         "ESP_ALLOC READ_FILE_OBJECT_OR_MEMVAR CONST_INTEGER READ_PROPERTY RETURN_VALUE"},
        {"a[1].b", "ESP_ALLOC ESP_ALLOC CONST_INTEGER READ_ITEM READ_PROPERTY RETURN_VALUE"},
        {"f().b", "ESP_ALLOC ESP_ALLOC CALL_BY_NAME READ_PROPERTY RETURN_VALUE"},
        {"mylib.encode(\"x\")", "ESP_ALLOC CONST_STRING CALL_NATIVE:1 RETURN_VALUE"},
        {"mylib.other(\"x\")",
         "ESP_ALLOC READ_FILE_OBJECT_OR_MEMVAR CONST_STRING CALL_METHOD RETURN_VALUE"},
        {"_testvar", "ESP_ALLOC CALL_NATIVE:0 RETURN_VALUE"},
        // folding: one constant operation
        {"\"ab\" + \"cd\"", "CONST_STRING RETURN_VALUE"},
        {"2 * 3 + 1", "CONST_INTEGER RETURN_VALUE"},
        {"-5", "CONST_INTEGER RETURN_VALUE"},
        {"7", "CONST_INTEGER RETURN_VALUE"},
        {"twice(2 + 3)", "CONST_INTEGER RETURN_VALUE"},
        {"twice(v)", "ESP_ALLOC READ_BY_NAME CAST_INTEGER CALL_NATIVE:1 RETURN_VALUE"},
    };
    // A row that does not compile gives "compile n" in place of a sequence, so both kinds can
    // share this comparison.
    for (Row const& row : rows) EXPECT_EQ(layout(row.text), row.expected) << row.text;
}

// The folded constant's value and the program's result record.
TEST_F(Layout, FoldedConstantsAndResultRecords) {
    BuildInput input(stack);
    // The program belongs to the test once built, so a unique_ptr holds it and each later reset
    // frees the one before.
    std::unique_ptr<Program const> p(build("\"ab\" + \"cd\"", input));
    // Two operations remain, the constant and the return. The assertion stops the test before
    // code[0] is cast to a type it might not have.
    ASSERT_EQ(p->count, 2u);
    EXPECT_EQ(static_cast<VmOpReadConstString const*>(p->code[0])->value.u8str(), "abcd");
    EXPECT_EQ(p->result_type.type, 10);
    EXPECT_TRUE(p->result_type.is_constant);
    // The length is that of the joined text, 2 + 2 characters.
    EXPECT_EQ(p->result_type.length, 4);

    // Each expression gets a build input of its own, so nothing recorded for one can affect the
    // next.
    BuildInput second(stack);
    p.reset(build("2 * 3 + 1", second));
    EXPECT_EQ(static_cast<VmOpReadConstInteger const*>(p->code[0])->value, 7);
    EXPECT_EQ(p->result_type.type, 5);
    EXPECT_TRUE(p->result_type.is_constant);

    BuildInput third(stack);
    p.reset(build("nosuch(1 + 2)", third));
    // Index 0 holds the ESP_ALLOC that opens the call, so the folded argument 1 + 2 is at index 1.
    EXPECT_EQ(static_cast<VmOpReadConstInteger const*>(p->code[1])->value, 3);
    // The callee is unresolved and its return type is unknown, so neither a type nor a constant
    // can be promised for the result.
    EXPECT_EQ(p->result_type.type, 0x10);
    EXPECT_FALSE(p->result_type.is_constant);

    BuildInput fourth(stack);
    p.reset(build("1 < 2", fourth));
    EXPECT_EQ(p->result_type.type, 1);
    // Both operands are constants, but a comparison is not folded, so the result must not be
    // marked constant even though its type is known.
    EXPECT_FALSE(p->result_type.is_constant);

    BuildInput fifth(stack);
    p.reset(build("v + \"a\"", fifth));
    // v has no static type, so the sum gets the same type code as the unresolved call above, and
    // its length is given as -1 because it cannot be known.
    EXPECT_EQ(p->result_type.type, 0x10);
    EXPECT_EQ(p->result_type.length, -1);
}

// Statement keys and locations: every located operation is in the debug
// information, and the span covers the text.
TEST_F(Layout, DebugInformation) {
    BuildInput input(stack);
    std::unique_ptr<Program const> p(build("a + bb", input));
    // The four operations are the reads of a and bb, the addition and the return.
    ASSERT_EQ(p->count, 4u);
    ASSERT_NE(p->debug->location_of(2), nullptr);
    // Operation 1 reads bb, which starts at column 5 of "a + bb".
    EXPECT_EQ(p->debug->location_of(1)->start.column, 5);
    EXPECT_EQ(p->debug->span.start.column, 1);
    // The end column is exclusive: the text has six characters, so the span ends at 7.
    EXPECT_EQ(p->debug->span.end.column, 7);
}

// Bare names are their text, never a constant to fold.
TEST_F(Layout, BareNamesAreStringConstants) {
    // The location covers the four characters of the name, from column 1 up to but not including
    // column 5.
    document_location_st at{{0, 0, 1, 1}, {4, 4, 1, 5}};
    NameOperand name(at, str("Abcd"));
    BuildInput input(stack);
    Program const* program = nullptr;
    // The operand is compiled directly because it is built by hand and there is no text to parse.
    // The finished program comes back through the pointer and is then owned by the unique_ptr
    // below.
    input.compile_operand(&name, &program);
    std::unique_ptr<Program const> p(program);
    EXPECT_EQ(layout_of(p.get()), "CONST_STRING RETURN_VALUE");
    EXPECT_EQ(p->result_type.type, 10);
    EXPECT_EQ(p->result_type.length, 4);
    EXPECT_FALSE(p->result_type.is_constant);
}

// An operand nested past the bound records 103 once and compiles no more
// of it; an operand kind without a table entry raises 1001.
TEST_F(Layout, DepthBoundAndUnknownKinds) {
    document_location_st at{{0, 0, 1, 1}, {1, 1, 1, 2}};
    Operand* o = new Const_Integer(at, 1);
    // 5000 nested parentheses around one constant do nothing at run time. They only make the
    // compiler recurse far enough to meet its depth bound.
    for (int i = 0; i < 5000; ++i) o = new UnaryOperator(at, UnaryOperator::Parens, o);
    std::unique_ptr<Operand> deep(o);
    BuildInput input(stack);
    Program const* program = nullptr;
    EXPECT_THROW(input.compile_operand(deep.get(), &program), RuntimeError);
    // The error passes up through many levels of nesting and must not be recorded again at each of
    // them. The assertion also guards the access to errors[0].
    ASSERT_EQ(input.errors.size(), 1u);
    EXPECT_EQ(input.errors[0].code, 103);
    // The output pointer stays null on failure, so a caller has no half-built program to free.
    EXPECT_EQ(program, nullptr);

    OperandList list(at);
    BuildInput second(stack);
    // The exception is caught by hand because its number is checked, which EXPECT_THROW cannot do.
    // Reaching ADD_FAILURE means that nothing was raised.
    try {
        second.compile_operand(&list, &program);
        ADD_FAILURE() << "an operand list compiled";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1001);
    }
    // Here the operand kind is known and only the operator value 7 is not, so this reaches a
    // different check from the list above, with the same error number.
    UnaryOperator bad(at, 7, new Const_Integer(at, 1));
    BuildInput third(stack);
    try {
        third.compile_operand(&bad, &program);
        ADD_FAILURE() << "an unknown unary operator compiled";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1001);
    }
}

// A by-reference argument of a computed expression for an "@" parameter.
TEST_F(Layout, ComputedReferenceRecords9004) {
    document_location_st at{{0, 0, 1, 1}, {1, 1, 1, 2}};
    // The tree is @(a + b). A sum has no storage to point at, unlike the plain variable in
    // takes_ref(@v).
    auto* sum = new BinaryOperator(at, BinaryOperator::Add, new Variable(at, str("a"), false),
                                   new Variable(at, str("b"), false));
    auto* args = new ptr_list<Operand>(new Reference(at, sum));
    FunctionCall call(at, str("takes_ref"), new OperandList(at, args));
    BuildInput input(stack);
    // The library supplies the declaration of takes_ref. Without it the call would be left for the
    // linker like nosuch, and there would be no "@" parameter to check the argument against.
    input.import_library(library);
    Program const* program = nullptr;
    // The error is recorded in the input and compilation is also abandoned with an exception, so
    // both are checked.
    EXPECT_THROW(input.compile_operand(&call, &program), RuntimeError);
    ASSERT_EQ(input.errors.size(), 1u);
    EXPECT_EQ(input.errors[0].code, 9004);
}

}  // namespace
}  // namespace tarvokit::test
