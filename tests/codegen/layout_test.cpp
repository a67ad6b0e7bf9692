// The operations compiled for the edge cases of expression code: jumps and
// their threading, argument checks and conversions, references, intrinsics,
// paths, folding, and the result records.
#include "codegen_harness.h"

namespace tarvokit::test {
namespace {

struct Row {
    char const* text;
    char const* expected;
};

using Layout = CodegenFixture;

TEST_F(Layout, OperationSequences) {
    Row const rows[] = {
        // comparisons are never folded
        {"1 < 2", "60 60 9 48"},
        {"\"a\" = \"a\"", "63 63 8 48"},
        // AND chains jump to where the value is used; past an OR's test
        {"a AND b AND c", "51 32>5 51 32>5 51 48"},
        {"(a AND b) OR c", "51 32>4 51 30>6 51 33 48"},
        {"a OR b", "51 30>4 51 33 48"},
        // conversions only where the static type differs
        {"takes_c(\"x\")", "39 63 17:1 48"},
        {"takes_c(v)", "39 51 25 17:1 48"},
        {"takes_cn(v)", "39 51 25? 17:1 48"},
        {"takes_c(\"a\" + v)", "39 63 51 2 25 17:1 48"},
        {"takes_any(v)", "39 51 27 17:1 48"},
        {"takes_anyn(v)", "39 51 17:1 48"},
        {"takes_arr(@v)", "39 70 28:12/1 17:1 48"},
        {"takes_arrn(v)", "39 51 28:12/4 17:1 48"},
        // by reference: 34 with "*", else 70; "$" falls back to the value
        {"takes_ref(@v)", "39 70 27 17:1 48"},
        {"takes_refstar(@v)", "39 34 27 17:1 48"},
        {"takes_ref(v)", "39 70 27 17:1 48"},
        {"takes_refval(v + 1)", "39 51 60 2 27 17:1 48"},
        // intrinsics
        {"IIF(c, 1, 2)", "51 31>4 60 44>5 60 48"},
        {"IIF(.T., 1)", "compile 11"},
        {"DODEFAULT(1, 2)", "39 39 60 60 17:3 48"},
        {"NEWOBJECT(a, b, c, d, e)", "39 51 25 51 25? 51 25? 51 51 17:5 48"},
        {"CREATEOBJECT(a, b)", "39 51 25 51 17:2 48"},
        {"iif(c, 1, 2)", "51 31>4 60 44>5 60 48"},
        // containment is AT(left, right) > 0
        {"a $ b", "39 51 25? 51 25? 17:2 60 11 48"},
        // calls left for the linker, bound by name without a module
        {"nosuch(1, v)", "39 60 51 16 48"},
        {"nosuch(1 + 2)", "39 60 16 48"},
        {"nosuch(@v)", "39 70 16 48"},
        {"nosuch(@v.w)", "39 39 54 69 16 48"},
        // variables, the M. form, elements, paths
        {"m.v", "52 48"},
        {"v[1, 2]", "39 60 60 56 48"},
        {"a.b.c", "39 39 54 68 68 48"},
        {"m.a.b", "39 52 68 48"},
        {"a.b(1)", "39 54 60 46 48"},
        {"a.b[2]", "39 54 60 68 48"},
        {"a[1].b", "39 39 60 56 68 48"},
        {"f().b", "39 39 16 68 48"},
        {"mylib.encode(\"x\")", "39 63 17:1 48"},
        {"mylib.other(\"x\")", "39 54 63 46 48"},
        {"_testvar", "39 17:0 48"},
        // folding: one constant operation
        {"\"ab\" + \"cd\"", "63 48"},
        {"2 * 3 + 1", "60 48"},
        {"-5", "60 48"},
        {"7", "60 48"},
        {"twice(2 + 3)", "60 48"},
        {"twice(v)", "39 51 20 17:1 48"},
    };
    for (Row const& row : rows) EXPECT_EQ(layout(row.text), row.expected) << row.text;
}

// The folded constant's value and the program's result record.
TEST_F(Layout, FoldedConstantsAndResultRecords) {
    BuildInput input(stack);
    std::unique_ptr<Program const> p(build("\"ab\" + \"cd\"", input));
    ASSERT_EQ(p->count, 2u);
    EXPECT_EQ(static_cast<VmOpReadConstString const*>(p->code[0])->value.u8str(), "abcd");
    EXPECT_EQ(p->result_type.type, 10);
    EXPECT_TRUE(p->result_type.is_constant);
    EXPECT_EQ(p->result_type.length, 4);

    BuildInput second(stack);
    p.reset(build("2 * 3 + 1", second));
    EXPECT_EQ(static_cast<VmOpReadConstInteger const*>(p->code[0])->value, 7);
    EXPECT_EQ(p->result_type.type, 5);
    EXPECT_TRUE(p->result_type.is_constant);

    BuildInput third(stack);
    p.reset(build("nosuch(1 + 2)", third));
    EXPECT_EQ(static_cast<VmOpReadConstInteger const*>(p->code[1])->value, 3);
    EXPECT_EQ(p->result_type.type, 0x10);
    EXPECT_FALSE(p->result_type.is_constant);

    BuildInput fourth(stack);
    p.reset(build("1 < 2", fourth));
    EXPECT_EQ(p->result_type.type, 1);
    EXPECT_FALSE(p->result_type.is_constant);

    BuildInput fifth(stack);
    p.reset(build("v + \"a\"", fifth));
    EXPECT_EQ(p->result_type.type, 0x10);
    EXPECT_EQ(p->result_type.length, -1);
}

// Statement keys and locations: every located operation is in the debug
// information, and the span covers the text.
TEST_F(Layout, DebugInformation) {
    BuildInput input(stack);
    std::unique_ptr<Program const> p(build("a + bb", input));
    ASSERT_EQ(p->count, 4u);
    ASSERT_NE(p->debug->location_of(2), nullptr);
    EXPECT_EQ(p->debug->location_of(1)->start.column, 5);
    EXPECT_EQ(p->debug->span.start.column, 1);
    EXPECT_EQ(p->debug->span.end.column, 7);
}

// Bare names are their text, never a constant to fold.
TEST_F(Layout, BareNamesAreStringConstants) {
    document_location_st at{{0, 0, 1, 1}, {4, 4, 1, 5}};
    NameOperand name(at, str("Abcd"));
    BuildInput input(stack);
    Program const* program = nullptr;
    input.compile_operand(&name, &program);
    std::unique_ptr<Program const> p(program);
    EXPECT_EQ(layout_of(p.get()), "63 48");
    EXPECT_EQ(p->result_type.type, 10);
    EXPECT_EQ(p->result_type.length, 4);
    EXPECT_FALSE(p->result_type.is_constant);
}

// An operand nested past the bound records 103 once and compiles no more
// of it; an operand kind without a table entry raises 1001.
TEST_F(Layout, DepthBoundAndUnknownKinds) {
    document_location_st at{{0, 0, 1, 1}, {1, 1, 1, 2}};
    Operand* o = new Const_Integer(at, 1);
    for (int i = 0; i < 5000; ++i) o = new UnaryOperator(at, UnaryOperator::Parens, o);
    std::unique_ptr<Operand> deep(o);
    BuildInput input(stack);
    Program const* program = nullptr;
    EXPECT_THROW(input.compile_operand(deep.get(), &program), RuntimeError);
    ASSERT_EQ(input.errors.size(), 1u);
    EXPECT_EQ(input.errors[0].code, 103);
    EXPECT_EQ(program, nullptr);

    OperandList list(at);
    BuildInput second(stack);
    try {
        second.compile_operand(&list, &program);
        ADD_FAILURE() << "an operand list compiled";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1001);
    }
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
    auto* sum = new BinaryOperator(at, BinaryOperator::Add, new Variable(at, str("a"), false),
                                   new Variable(at, str("b"), false));
    auto* args = new ptr_list<Operand>(new Reference(at, sum));
    FunctionCall call(at, str("takes_ref"), new OperandList(at, args));
    BuildInput input(stack);
    input.import_library(library);
    Program const* program = nullptr;
    EXPECT_THROW(input.compile_operand(&call, &program), RuntimeError);
    ASSERT_EQ(input.errors.size(), 1u);
    EXPECT_EQ(input.errors[0].code, 9004);
}

}  // namespace
}  // namespace tarvokit::test
