// The opcode list and the disassembler: operation numbers and names stay
// fixed, and compiled and hand-built programs read back as text with their
// jump targets, calls, constants and names.
#include "codegen/disassembler.h"

#include <memory>

#include "codegen/linker.h"
#include "codegen_harness.h"
#include "vm/module.h"

namespace tarvokit::test {
namespace {

// Modules are compiled from text and linked; they go when the test ends.
struct Disassembler : CodegenFixture {
    Module* linked_module(char const* path, char const* text) {
        BuildInput input(stack);
        input.import_library(rt->vm->builtin_library);
        Module* module = input.build_module(str(path), str(text), &loaded);
        LinkerInfo info{rt->vm};
        link_module(info, module);
        return module;
    }
    void TearDown() override {
        for (auto& [path, m] : loaded) delete m;
    }
    module_map loaded;
};

// Operation streams and tests keep opcode numbers: every operation keeps
// its number and name (a new one goes at the end).
TEST(OpcodeList, NumbersAndNamesAreFixed) {
    std::string all;
    for (unsigned op = 0; op < OPCODE_COUNT; ++op) all += std::string(opcode_name(op)) + " ";
    EXPECT_EQ(all,
              "LEAVE RESET_ESP ADD SUB MUL DIV POW MOD EQ LT LTEQ GT GTEQ LTGT EQEQ "
              "CALL_USER_FUNCTION CALL_BY_NAME CALL_NATIVE CALL_NATIVE_VOID CAST_BOOLEAN "
              "CAST_INTEGER CAST_NUMERIC CAST_MONEY CAST_DATE CAST_DATETIME CAST_STRING "
              "CAST_OBJECT CHECK_NOT_NULL CHECK_ARGUMENT COND_TRUE_JUMP COND_TRUE_JUMP_KEEP "
              "COND_FALSE_JUMP COND_FALSE_JUMP_KEEP OR_MERGE READ_POINTER_OR_CREATE DEF_LOCAL "
              "DEF_LOCAL_OFFSET DEF_PRIVATE DEF_PUBLIC ESP_ALLOC ESP_FREE FOR_COND "
              "INIT_LPARAMETERS INIT_PARAMETER JUMP RUN_STATEMENT_TEXT CALL_METHOD "
              "CALL_METHOD_POINTER RETURN_VALUE RETURN_POINTER RETURN READ_BY_NAME READ_MEMVAR "
              "TRY_READ_MEMVAR READ_FILE_OBJECT_OR_MEMVAR READ_LOCAL READ_ITEM READ_LOCAL_ITEM "
              "CONST_TRUE CONST_FALSE CONST_INTEGER CONST_NUMERIC CONST_MONEY CONST_STRING "
              "CONST_DATE CONST_DATETIME CONST_NULL UNUSED_67 READ_PROPERTY "
              "READ_PROPERTY_POINTER READ_POINTER READ_LOCAL_POINTER READ_ADD_WRITE "
              "READ_ADD_WRITE_LOCAL STORE NOT NEG TEST_TEXTMERGE WRITE_MEMVAR WRITE_LOCAL "
              "WRITE_ITEM WRITE_LOCAL_ITEM WRITE_PROPERTY UNRESOLVED_CALL TRY "
              "READ_FIELD_BY_INDEX FOR_STEP SCAN_NEXT RECORD_MOVE REPLACE_FIELD DIMENSION "
              "APPEND_PAST ");
    EXPECT_EQ(OPCODE_COUNT, 92);
    EXPECT_EQ(opcode_name(OPCODE_COUNT), nullptr);
    EXPECT_EQ(opcode_name(255), nullptr);
}

// Every operation says what it pops and pushes ("->" between the two
// sides, once); the number never compiled says nothing, and a byte past the
// last operation has no effect at all.
TEST(OpcodeList, EveryOperationHasAStackEffect) {
    for (unsigned op = 0; op < OPCODE_COUNT; ++op) {
        std::string effect = opcode_stack_effect(op);
        if (op == OP_UNUSED_67) {
            EXPECT_EQ(effect, "");
            continue;
        }
        size_t arrow = effect.find("->");
        EXPECT_NE(arrow, std::string::npos) << opcode_name(op) << ": " << effect;
        EXPECT_EQ(effect.find("->", arrow + 1), std::string::npos) << opcode_name(op);
    }
    EXPECT_STREQ(opcode_stack_effect(OP_ADD), "a, b -> a + b");
    EXPECT_STREQ(opcode_stack_effect(OP_CALL_NATIVE_VOID), "argc args ->");
    EXPECT_EQ(opcode_stack_effect(OPCODE_COUNT), nullptr);
    EXPECT_EQ(opcode_stack_effect(255), nullptr);
}

// A function of a compiled and linked module: the compare with a constant
// and its jump (marked as one sequence), the parameter's read and its
// return (another), calls of the function itself, and the jumps' targets
// as positions.
TEST_F(Disassembler, CompiledFunction) {
    char const* text =
        "? fib(10)\n"
        "FUNCTION fib(n)\n"
        "IF n < 2\n"
        "RETURN n\n"
        "ENDIF\n"
        "RETURN fib(n - 1) + fib(n - 2)\n";
    Module* module = linked_module("/nowhere/fib.prg", text);
    auto* fib = dynamic_cast<UserFunction*>(module->functions.at(sym("fib")));
    ASSERT_NE(fib, nullptr);
    EXPECT_EQ(disassemble(*fib->program, rt->vm),
              "   0  INIT_LPARAMETERS           count 1\n"
              "   1  READ_BY_NAME               N, slot 1  ; fused_compare_constant_jump\n"
              "   2  CONST_INTEGER              2\n"
              "   3  LT\n"
              "   4  COND_FALSE_JUMP            -> 7\n"
              "   5  READ_BY_NAME               N, slot 1  ; fused_return_slot\n"
              "   6  RETURN_VALUE\n"
              "   7  ESP_ALLOC\n"
              "   8  READ_BY_NAME               N, slot 1  ; fused_constant_arithmetic\n"
              "   9  CONST_INTEGER              1\n"
              "  10  SUB\n"
              "  11  CALL_USER_FUNCTION         fib, argc 1\n"
              "  12  ESP_ALLOC\n"
              "  13  READ_BY_NAME               N, slot 1  ; fused_constant_arithmetic\n"
              "  14  CONST_INTEGER              2\n"
              "  15  SUB\n"
              "  16  CALL_USER_FUNCTION         fib, argc 1\n"
              "  17  ADD\n"
              "  18  RETURN_VALUE\n");
}

// The listing with stack effects: each effect at its own column after the
// operands (two spaces past operands that reach it); the plain line of the
// same operation is unchanged.
TEST_F(Disassembler, StackEffectsColumn) {
    BuildInput input(stack);
    std::unique_ptr<Program const> p(
        build("IIF(n < 2, 'a string constant that reaches past the column', n)", input));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(disassemble(*p, rt->vm, Listing::with_stack_effects),
              "   0  READ_BY_NAME               N                            ( -> v )\n"
              "   1  CONST_INTEGER              2                            ( -> value )\n"
              "   2  LT                                                      ( a, b -> a < b )\n"
              "   3  COND_FALSE_JUMP            -> 6                         ( v -> )\n"
              "   4  CONST_STRING               \"a string constant that reaches past the "
              "column\"  ( -> value )\n"
              "   5  JUMP                       -> 7                         ( -> )\n"
              "   6  READ_BY_NAME               N                            ( -> v )\n"
              "   7  RETURN_VALUE                                            ( v -> )\n");
    EXPECT_EQ(disassemble_op(*p, 2), "   2  LT");
}

// An expression: a conditional jump over built-in calls with a string
// constant, a late call with a numeric one; names as "#id" without the
// VM's symbol table.
TEST_F(Disassembler, ExpressionWithAndWithoutSymbols) {
    BuildInput input(stack);
    std::unique_ptr<Program const> p(build("IIF(c, LEN('a\"b' + CHR(9)), nosuch(1.5))", input));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(disassemble(*p, rt->vm),
              "   0  READ_BY_NAME               C\n"
              "   1  COND_FALSE_JUMP            -> 11\n"
              "   2  ESP_ALLOC\n"
              "   3  CONST_STRING               \"a\\\"b\"\n"
              "   4  ESP_ALLOC\n"
              "   5  CONST_INTEGER              9\n"
              "   6  CALL_NATIVE                CHR, argc 1\n"
              "   7  ADD\n"
              "   8  CAST_STRING                null allowed\n"
              "   9  CALL_NATIVE                LEN/LENC, argc 1\n"
              "  10  JUMP                       -> 14\n"
              "  11  ESP_ALLOC\n"
              "  12  CONST_NUMERIC              1.5\n"
              "  13  CALL_BY_NAME               NOSUCH, argc 1\n"
              "  14  RETURN_VALUE\n");
    EXPECT_EQ(disassemble_op(*p, 13), "  13  CALL_BY_NAME               #" +
                                          std::to_string(sym("nosuch")) + ", argc 1");
}

// The table statements with operations of their own: SCAN's record step
// with its jump back to the loop's body (here empty: the step itself), and
// GO and SKIP told apart. The built-in statement GO_TOP is named; SCAN's
// end test, which no library offers, is not.
TEST_F(Disassembler, TableMoves) {
    char const* text =
        "SCAN\n"
        "ENDSCAN\n"
        "GO 2\n"
        "SKIP\n";
    Module* module = linked_module("/nowhere/moves.prg", text);
    EXPECT_EQ(disassemble(*module->main->program, rt->vm),
              "   0  DEF_LOCAL_OFFSET           .LOCAL~SCAN~0, slot 1\n"
              "   1  ESP_ALLOC\n"
              "   2  CALL_NATIVE                SELECT, argc 0\n"
              "   3  WRITE_LOCAL                slot 1\n"
              "   4  CONST_INTEGER              0\n"
              "   5  READ_LOCAL                 slot 1\n"
              "   6  CALL_NATIVE_VOID           GO_TOP, argc 2\n"
              "   7  ESP_ALLOC\n"
              "   8  READ_LOCAL                 slot 1\n"
              "   9  CALL_NATIVE                argc 1\n"
              "  10  COND_TRUE_JUMP             -> 13\n"
              "  11  READ_LOCAL                 slot 1  ; fused_scan_step\n"
              "  12  SCAN_NEXT                  -> 11\n"
              "  13  CONST_INTEGER              2\n"
              "  14  RECORD_MOVE                GO\n"
              "  15  CONST_INTEGER              1\n"
              "  16  RECORD_MOVE                SKIP\n"
              "  17  RETURN\n");
}

// A native call names what its handler serves, found in the VM's libraries:
// a built-in function, two built-ins sharing one handler (TRIM is RTRIM's),
// the test library's plug-in function, its system variable's getter, a
// handler eleven of its names share (the first three shown); without the
// VM only the count is left. (Statements: TableMoves.)
TEST_F(Disassembler, NativeCallsNameWhatTheyCall) {
    BuildInput input(stack);
    std::unique_ptr<Program const> p(
        build("UPPER(TRIM(c)) + STR(twice(n) + takes_many(1, 2) + _TESTVAR)", input));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(disassemble(*p, rt->vm),
              "   0  ESP_ALLOC\n"
              "   1  ESP_ALLOC\n"
              "   2  READ_BY_NAME               C\n"
              "   3  CAST_STRING                null allowed\n"
              "   4  CALL_NATIVE                RTRIM/TRIM, argc 1\n"
              "   5  CAST_STRING                null allowed\n"
              "   6  CALL_NATIVE                UPPER, argc 1\n"
              "   7  ESP_ALLOC\n"
              "   8  ESP_ALLOC\n"
              "   9  READ_BY_NAME               N\n"
              "  10  CAST_INTEGER\n"
              "  11  CALL_NATIVE                TWICE, argc 1\n"
              "  12  ESP_ALLOC\n"
              "  13  CONST_INTEGER              1\n"
              "  14  CONST_INTEGER              2\n"
              "  15  CALL_NATIVE                MYLIB.ENCODE/TAKES_ANY/TAKES_ANYN/..., argc 2\n"
              "  16  ADD\n"
              "  17  ESP_ALLOC\n"
              "  18  CALL_NATIVE                _TESTVAR, argc 0\n"
              "  19  ADD\n"
              "  20  CALL_NATIVE                STR, argc 1\n"
              "  21  ADD\n"
              "  22  RETURN_VALUE\n");
    EXPECT_EQ(disassemble_op(*p, 4), "   4  CALL_NATIVE                argc 1");
}

// Hand-built operations whose operands the compiler rarely shows together:
// TRY with its CATCH clauses, the FOR step, argument checks, conversions,
// elements and properties, a string with control bytes, a byte past the
// last operation.
TEST_F(Disassembler, OperandsOfEveryShape) {
    ProgramBuilder b;
    uint32_t e = sym("oerr"), a = sym("arr"), m = sym("member");
    VmOpTry* t = b.try_block(1, 3);
    b.add<VmOpReadConstString>(String::fromBytes("x\n\x01", 3, Charset::utf8));
    b.add<VmOpCheckArgument>(uint8_t{12}, check_reference_required | check_null_accepted);
    b.jump<VmOpJump>(9);
    b.add<VmOpForStep>(uint64_t{1}, uint64_t{3}, uint64_t{2});
    b.add<VmOpCastToStringImplicitly>(true);
    b.add<VmOpReadMemvarArrayItemByName>(a, uint64_t{2}, uint64_t{4});
    b.add<VmOpWriteProperty>(m, uint64_t{1});
    b.add<VmOpReadAddWriteLocal>(uint64_t{2}, a, true);
    b.add<VmOpResetEsp>();
    b.add<VmOpCastToStringImplicitly>(false);
    b.catch_clause(t, 9, e, nullptr);
    b.catch_clause(t, 10, 0, nullptr);
    std::unique_ptr<Program> p(b.build("hand"));
    auto* for_step = static_cast<VmOpForStep*>(p->code[4]);
    for_step->target.position = p->code + 5;
    for_step->exit.position = p->code + 10;
    p->code[10]->opcode = 200;
    EXPECT_EQ(disassemble(*p, rt->vm),
              "   0  TRY                        from -> 1, to -> 3, catch -> 9, OERR, "
              "catch -> 10\n"
              "   1  CONST_STRING               \"x\\n\\x01\"\n"
              "   2  CHECK_ARGUMENT             type 12, reference required, null accepted\n"
              "   3  JUMP                       -> 9\n"
              "   4  FOR_STEP                   counter slot 1, step slot 3, limit slot 2, "
              "body -> 5, exit -> 10\n"
              "   5  CAST_STRING                null allowed\n"
              "   6  READ_ITEM                  ARR, count 2, slot 4\n"
              "   7  WRITE_PROPERTY             MEMBER, count 1\n"
              "   8  READ_ADD_WRITE_LOCAL       slot 2, ARR, plain read\n"
              "   9  RESET_ESP\n"
              "  10  OPCODE_200\n");
    p->code[10]->opcode = OP_CAST_STRING;  // destroyed as what it is
}

}  // namespace
}  // namespace tarvokit::test
