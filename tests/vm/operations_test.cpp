// Operation semantics: a table of hand-built programs per opcode family,
// each run in a frame of its own, with its value or its error, and a stack
// check after every run.
#include <climits>
#include <functional>

#include "tables/data_session.h"
#include "vm_harness.h"

namespace tarvokit::test {
namespace {

using Build = std::function<void(ProgramBuilder&)>;

// One row of a table. `want` and `error` exclude each other: a row with a value leaves `error` at
// 0 and it is not read, and a row with a null `want` has to name its error number. The values
// start with a mark of their type, so "I:5" and "N:5" are different answers and a row pins the
// type as well as the number.
struct OpCase {
    char const* name;
    Build build;       // the operations before the final RETURN_VALUE
    char const* want;  // the value shown, or null when `error` is expected
    int error = 0;
};

// These helpers append one constant push to a builder at once. The value is an int64_t so that
// INT64_MIN and INT64_MAX reach the operation unchanged.
void ci(ProgramBuilder& b, int64_t v) { b.add<VmOpReadConstInteger>(v); }
void cn(ProgramBuilder& b, double v, uint64_t d) { b.add<VmOpReadConstNumeric>(numeric_type_st{v, d}); }
void cs(ProgramBuilder& b, char const* s) { b.add<VmOpReadConstString>(str(s)); }
void cnull(ProgramBuilder& b) { b.add<VmOpReadConstNull>(); }
void ct(ProgramBuilder& b) { b.add<VmOpReadConstTrue>(); }
void cf(ProgramBuilder& b) { b.add<VmOpReadConstFalse>(); }

template <class Op>
Build binary(Build left, Build right) {
    // The operands are captured by value, because the lambda is stored in a table and runs long
    // after binary() has returned. The left operand is pushed first and so lies under the right
    // one: binary<VmOpBinarySub>(I(2), I(5)) means 2 - 5 and gives I:-3.
    return [=](ProgramBuilder& b) {
        left(b);
        right(b);
        b.add<Op>();
    };
}
// The capital-letter factories return a Build instead of appending at once, since the tables are
// filled before a builder exists. Each adds exactly one operation, and the absolute jump targets
// further down count on that.
Build I(int64_t v) { return [=](ProgramBuilder& b) { ci(b, v); }; }
Build N(double v, uint64_t d = 2) { return [=](ProgramBuilder& b) { cn(b, v, d); }; }
// Captures the pointer and not the text, so the argument has to outlive the table. String literals
// do.
Build C(char const* s) { return [=](ProgramBuilder& b) { cs(b, s); }; }
Build Null() { return [](ProgramBuilder& b) { cnull(b); }; }
Build T() { return [](ProgramBuilder& b) { ct(b); }; }
Build F() { return [](ProgramBuilder& b) { cf(b); }; }

// One fixture class serves all the OpCase tables instantiated with it. Each table brings its own
// prefix, which keeps the test names of the tables apart.
class Operations : public VmFixture, public ::testing::WithParamInterface<OpCase> {};

TEST_P(Operations, ValueOrError) {
    OpCase const& c = GetParam();
    c.build(b);
    // The final return is added here and not in the tables. The jump builds rely on it too:
    // branch() returns its 2 through it and keep() has it as its jump target.
    b.add<VmOpReturnValue>();
    Program* p = b.build();
    // A null `want` is what marks an error row. Such a row without a number would compare the
    // outcome with 0.
    if (c.want != nullptr) {
        EXPECT_EQ(run(p), c.want);
    } else {
        EXPECT_EQ(error_of_run(p), c.error);
    }
    // This also runs after the rows that fail, where operands were already pushed when the error
    // was raised and have to be gone again.
    expect_clean();
}

// An integer result outside 64 bits becomes numeric instead of wrapping: INT64_MAX + 1 is
// 9223372036854775808, shown with 15 digits. Null wins over a type mismatch, so null * "a" is null
// and not an error. The modulus takes the divisor's sign: -7 mod 3 is 2, where C++ gives -1. Power
// is numeric even for two integers. A wrong type raises 107 in the two-operand operations here and
// 11 in the one-operand ones.
OpCase const arithmetic_cases[] = {
    {"int_add", binary<VmOpBinaryAdd>(I(2), I(3)), "I:5"},
    {"int_add_overflow_goes_numeric", binary<VmOpBinaryAdd>(I(INT64_MAX), I(1)), "N:9.22337203685478e+18"},
    {"int_sub", binary<VmOpBinarySub>(I(2), I(5)), "I:-3"},
    {"int_sub_overflow_goes_numeric", binary<VmOpBinarySub>(I(INT64_MIN), I(1)), "N:-9.22337203685478e+18"},
    {"strings_add", binary<VmOpBinaryAdd>(C("ab"), C("cd")), "C:abcd"},
    {"null_plus_one", binary<VmOpBinaryAdd>(Null(), I(1)), "X"},
    {"one_minus_null", binary<VmOpBinarySub>(I(1), Null()), "X"},
    {"null_mod_two", binary<VmOpBinaryMod>(Null(), I(2)), "X"},
    {"null_times_string", binary<VmOpBinaryMul>(Null(), C("a")), "X"},
    {"mul", binary<VmOpBinaryMul>(I(6), I(7)), "I:42"},
    {"div", binary<VmOpBinaryDiv>(N(7, 0), N(2, 0)), "N:3.5"},
    {"pow", binary<VmOpBinaryPow>(I(2), I(10)), "N:1024"},
    {"mod_takes_sign_of_divisor", binary<VmOpBinaryMod>(I(-7), I(3)), "I:2"},
    {"string_minus_number", binary<VmOpBinarySub>(C("a"), I(1)), nullptr, 107},
    {"string_plus_number", binary<VmOpBinaryAdd>(C("a"), I(1)), nullptr, 107},
    {"neg", [](ProgramBuilder& b) { ci(b, 5); b.add<VmOpUnaryNeg>(); }, "I:-5"},
    {"neg_null", [](ProgramBuilder& b) { cnull(b); b.add<VmOpUnaryNeg>(); }, "X"},
    {"neg_string", [](ProgramBuilder& b) { cs(b, "a"); b.add<VmOpUnaryNeg>(); }, nullptr, 11},
    {"not_true", [](ProgramBuilder& b) { ct(b); b.add<VmOpUnaryNot>(); }, "L:.F."},
    {"not_null", [](ProgramBuilder& b) { cnull(b); b.add<VmOpUnaryNot>(); }, "X"},
    {"not_number", [](ProgramBuilder& b) { ci(b, 1); b.add<VmOpUnaryNot>(); }, nullptr, 11},
};
// The row's name becomes the last part of the test name, so names must be unique within a table
// and fit for an identifier. GoogleTest stops on a duplicate.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Operations, ::testing::ValuesIn(arithmetic_cases),
                         [](auto const& i) { return std::string(i.param.name); });

// A null operand makes the comparison null, not false. With `=` the right string may be a prefix
// of the left one, so "abc" = "ab" holds, while `==` also wants equal lengths. A string against a
// number raises 107, as in arithmetic.
OpCase const compare_cases[] = {
    {"eq_int", binary<VmOpBinaryEq>(I(1), I(1)), "L:.T."},
    {"lt_int", binary<VmOpBinaryLt>(I(1), I(2)), "L:.T."},
    {"lteq_int", binary<VmOpBinaryLtEq>(I(2), I(1)), "L:.F."},
    {"gt_int", binary<VmOpBinaryGt>(I(3), I(2)), "L:.T."},
    {"gteq_int", binary<VmOpBinaryGtEq>(I(2), I(2)), "L:.T."},
    {"ltgt_int", binary<VmOpBinaryLtGt>(I(1), I(1)), "L:.F."},
    {"eq_numeric", binary<VmOpBinaryEq>(N(1.5), N(1.5)), "L:.T."},
    {"lt_int_numeric", binary<VmOpBinaryLt>(I(1), N(1.5)), "L:.T."},
    {"eq_null", binary<VmOpBinaryEq>(Null(), I(1)), "X"},
    {"gt_null_right", binary<VmOpBinaryGt>(I(1), Null()), "X"},
    {"string_lt_number", binary<VmOpBinaryLt>(C("a"), I(1)), nullptr, 107},
    {"eq_prefix_without_exact", binary<VmOpBinaryEq>(C("abc"), C("ab")), "L:.T."},
    {"eqeq_is_exact", binary<VmOpBinaryEqEq>(C("abc"), C("ab")), "L:.F."},
    {"eqeq_longer_right", binary<VmOpBinaryEqEq>(C("abc"), C("abcd")), "L:.F."},
    {"eqeq_same", binary<VmOpBinaryEqEq>(C("abc"), C("abc")), "L:.T."},
};
INSTANTIATE_TEST_SUITE_P(Compare, Operations, ::testing::ValuesIn(compare_cases),
                         [](auto const& i) { return std::string(i.param.name); });

// [0] value [1] jump to 4 [2] 1 [3] RETURN [4] 2 (the final RETURN follows)
template <class Jump>
Build branch(Build value) {
    // `value` must add exactly one operation, or the indices in the layout above shift. The answer
    // tells the path: 2 when the jump was taken, 1 when the run fell through to the return at [3].
    return [=](ProgramBuilder& b) {
        value(b);
        // Targets are indices from the start of the program, not distances from the jump. At this
        // point operation 4 has not been added yet.
        b.jump<Jump>(4);
        ci(b, 1);
        b.add<VmOpReturnValue>();
        ci(b, 2);
    };
}
// [0] value [1] jump to 3 keeping it [2] 1 (dropped or not) [3] RETURN
template <class Jump>
Build keep(Build value) {
    // A taken jump returns the tested value itself, while a jump not taken must drop it and return
    // the 1. For .T. and the true jump that gives L:.T., for .F. it gives I:1.
    return [=](ProgramBuilder& b) {
        value(b);
        // Index 3 is the return that the test body appends after this build, so the build is not a
        // whole program on its own.
        b.jump<Jump>(3);
        ci(b, 1);
    };
}

// Null does not take the true jump but does take the false jump, so a null condition counts as not
// met either way. A number or a string raises 11, even a 0. The or_ rows give three-valued OR:
// null with .F. stays null in both orders, and null with .T. is .T. In the last row a string on
// the left is not refused, and the right operand .F. is the answer.
OpCase const jump_cases[] = {
    {"true_jump_on_true", branch<VmOpCondTrueJump>(T()), "I:2"},
    {"true_jump_on_false", branch<VmOpCondTrueJump>(F()), "I:1"},
    {"true_jump_on_null", branch<VmOpCondTrueJump>(Null()), "I:1"},
    {"true_jump_on_number", branch<VmOpCondTrueJump>(I(1)), nullptr, 11},
    {"false_jump_on_false", branch<VmOpCondFalseOrNullJump>(F()), "I:2"},
    {"false_jump_on_null", branch<VmOpCondFalseOrNullJump>(Null()), "I:2"},
    {"false_jump_on_true", branch<VmOpCondFalseOrNullJump>(T()), "I:1"},
    {"false_jump_on_string", branch<VmOpCondFalseOrNullJump>(C("x")), nullptr, 11},
    {"keep_true_jump_keeps", keep<VmOpCondTrueJumpKeepEsp>(T()), "L:.T."},
    {"keep_true_no_jump", keep<VmOpCondTrueJumpKeepEsp>(F()), "I:1"},
    {"keep_false_jump_keeps", keep<VmOpCondFalseOrNullJumpKeepEsp>(Null()), "X"},
    {"keep_false_true_pops", keep<VmOpCondFalseOrNullJumpKeepEsp>(T()), "I:1"},
    {"keep_false_on_number", keep<VmOpCondFalseOrNullJumpKeepEsp>(I(0)), nullptr, 11},
    {"or_null_false", binary<VmOpCondTrueOrNullMerge2P>(Null(), F()), "X"},
    {"or_false_null", binary<VmOpCondTrueOrNullMerge2P>(F(), Null()), "X"},
    {"or_null_true", binary<VmOpCondTrueOrNullMerge2P>(Null(), T()), "L:.T."},
    {"or_string_false", binary<VmOpCondTrueOrNullMerge2P>(C("s"), F()), "L:.F."},
};
INSTANTIATE_TEST_SUITE_P(Jumps, Operations, ::testing::ValuesIn(jump_cases),
                         [](auto const& i) { return std::string(i.param.name); });

template <class Cast>
Build cast(Build value, bool null_ok) {
    // `null_ok` travels inside the operation. It decides only about null, which passes unchanged
    // when it is true and raises 11 when it is false. A value of the wrong type is refused either
    // way, as the bool_number row shows.
    return [=](ProgramBuilder& b) {
        value(b);
        b.add<Cast>(null_ok);
    };
}
Build check(Build value, uint8_t tag, int32_t flags) {
    // With flags 0 the value has to carry the given tag. The flags change the rule: one row lets a
    // null pass for an array, another refuses an integer of the right tag because it is a plain
    // value and not a reference.
    return [=](ProgramBuilder& b) {
        value(b);
        b.add<VmOpCheckArgument>(tag, flags);
    };
}

// The number types convert into each other: 3 becomes N:3 or Y:3.0000, and numeric 2.0 becomes
// I:2. There is no such way from a number to a string, a logical or an object, nor from a string
// to a date. Those rows raise 11.
OpCase const cast_cases[] = {
    {"bool_passes", cast<VmOpCastToBooleanImplicitly>(T(), false), "L:.T."},
    {"bool_null_allowed", cast<VmOpCastToBooleanImplicitly>(Null(), true), "X"},
    {"bool_null_refused", cast<VmOpCastToBooleanImplicitly>(Null(), false), nullptr, 11},
    {"bool_number", cast<VmOpCastToBooleanImplicitly>(I(1), true), nullptr, 11},
    {"integer_from_numeric", cast<VmOpCastToIntegerImplicitly>(N(2.0, 0), false), "I:2"},
    {"integer_null_refused", cast<VmOpCastToIntegerImplicitly>(Null(), false), nullptr, 11},
    {"numeric_from_integer", cast<VmOpCastToNumericImplicitly>(I(3), false), "N:3"},
    {"money_from_integer", cast<VmOpCastToMoneyImplicitly>(I(3), false), "Y:3.0000"},
    {"string_passes", cast<VmOpCastToStringImplicitly>(C("x"), false), "C:x"},
    {"string_from_number", cast<VmOpCastToStringImplicitly>(I(3), false), nullptr, 11},
    {"date_from_string", cast<VmOpCastToDateImplicitly>(C("x"), false), nullptr, 11},
    {"object_from_number", cast<VmOpCastToObjectImplicitly>(I(1), false), nullptr, 11},
    {"object_null_allowed", cast<VmOpCastToObjectImplicitly>(Null(), true), "X"},
    {"not_null_passes", [](ProgramBuilder& b) { ci(b, 1); b.add<VmOpCheckNotNull>(); }, "I:1"},
    {"not_null_fails", [](ProgramBuilder& b) { cnull(b); b.add<VmOpCheckNotNull>(); }, nullptr, 11},
    {"check_tag", check(C("x"), type_string, 0), "C:x"},
    {"check_wrong_tag", check(I(1), type_array, 0), nullptr, 11},
    {"check_null_accepted", check(Null(), type_array, check_null_accepted), "X"},
    {"check_reference_required", check(I(1), type_integer, check_reference_required), nullptr, 11},
};
INSTANTIATE_TEST_SUITE_P(Casts, Operations, ::testing::ValuesIn(cast_cases),
                         [](auto const& i) { return std::string(i.param.name); });

// FOR test: step, limit, counter; "I:2" when the loop is finished (jump).
Build for_test(Build step, Build limit, Build counter) {
    // Step, limit and counter must go on the stack in this order and take one operation each. They
    // fill 0 to 2, the jump is 3, the answer 1 with its return 4 and 5, so the answer 2 is at 6.
    // ForTestFromSlots also takes the first three operations of this build as its values.
    return [=](ProgramBuilder& b) {
        step(b);
        limit(b);
        counter(b);
        b.jump<VmOpForCondFalseJump>(6);
        ci(b, 1);
        b.add<VmOpReturnValue>();
        ci(b, 2);
    };
}

// An upward loop is finished when the counter is above the limit, a downward one when it is below,
// and the limit itself still runs. Step 0 differs: it finishes at the limit too, so 3 against 3
// gives I:2 and 2 against 3 gives I:1. A null limit finishes the loop instead of raising.
// ForTestFromSlots uses the same rows, so a changed row changes both tests.
OpCase const for_cases[] = {
    {"up_past_limit", for_test(I(1), I(3), I(4)), "I:2"},
    {"up_at_limit", for_test(I(1), I(3), I(3)), "I:1"},
    {"down_past_limit", for_test(I(-1), I(1), I(0)), "I:2"},
    {"down_at_limit", for_test(I(-1), I(1), I(1)), "I:1"},
    {"zero_step_at_limit", for_test(I(0), I(3), I(3)), "I:2"},
    {"zero_step_below", for_test(I(0), I(3), I(2)), "I:1"},
    {"numeric_step", for_test(N(0.5, 1), I(3), N(3.5, 1)), "I:2"},
    {"numeric_within", for_test(N(0.5, 1), I(3), N(2.5, 1)), "I:1"},
    {"null_limit_finishes", for_test(I(1), Null(), I(1)), "I:2"},
};
INSTANTIATE_TEST_SUITE_P(ForTest, Operations, ::testing::ValuesIn(for_cases),
                         [](auto const& i) { return std::string(i.param.name); });

// Money counts ten-thousandths, so 25000 is 2.5000. The datetime's second part is milliseconds of
// the day: 3723000 is 3600000 + 120000 + 3000, or 01:02:03. A slot that was only allocated reads
// as .F. The rows that free the top or reset the stack push strings first, so the check afterwards
// also covers values that own memory.
OpCase const constant_cases[] = {
    {"true", T(), "L:.T."},
    {"false", F(), "L:.F."},
    {"integer", I(-12), "I:-12"},
    {"numeric", N(1.25, 2), "N:1.25"},
    {"money", [](ProgramBuilder& b) { b.add<VmOpReadConstMoney>(money_type_st{0, 0, 25000}); }, "Y:2.5000"},
    {"string", C("text"), "C:text"},
    {"date", [](ProgramBuilder& b) { b.add<VmOpReadConstDate>(date_st{2460000}); }, "D:2023-02-24"},
    {"datetime", [](ProgramBuilder& b) { b.add<VmOpReadConstDatetime>(datetime_st{2460000, 3723000}); }, "T:2023-02-24 01:02:03"},
    {"null", Null(), "X"},
    {"empty_slot", [](ProgramBuilder& b) { b.add<VmOpEspAlloc>(); }, "L:.F."},
    {"free_drops_top", [](ProgramBuilder& b) { ci(b, 1); cs(b, "x"); b.add<VmOpEspFree>(); }, "I:1"},
    {"textmerge_off", [](ProgramBuilder& b) { b.add<VmOpTestTextmergeOn>(); }, "L:.F."},
    {"reset_esp_drops_operands",
     [](ProgramBuilder& b) { cs(b, "a"); cs(b, "b"); b.add<VmOpResetEsp>(); ci(b, 3); }, "I:3"},
    {"field_without_table", [](ProgramBuilder& b) { b.add<VmOpReadFieldByIndex>(1); }, nullptr, 52},
};
INSTANTIATE_TEST_SUITE_P(Constants, Operations, ::testing::ValuesIn(constant_cases),
                         [](auto const& i) { return std::string(i.param.name); });

TEST_F(VmFixture, SetExactDecidesEqualButNotEqualEqual) {
    // Under this setting "abc" = "ab" becomes false, while the same comparison in compare_cases,
    // run without it, is true.
    stack.data_session->exact = true;
    // binary() returns a Build, which is called on the fixture's builder at once. After b.build()
    // the same builder starts the next program, so the second half can reuse it.
    binary<VmOpBinaryEq>(C("abc"), C("ab"))(b);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "L:.F.");
    binary<VmOpBinaryEqEq>(C("abc"), C("abc"))(b);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "L:.T.");
    expect_clean();
}

// Runs `p` on `small`, a stack too small for it: 9010, and every slot
// released again.
void expect_slots_exhausted(VmStack& small, Program const* p) {
    // The program is run directly, because it needs the small stack and not the fixture's own.
    Variant r;
    try {
        execute_program(&small, 0, false, p, &r);
        // FAIL() returns from this helper, so the slot checks below are skipped when no error
        // came.
        FAIL() << "no error";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 9010);
    }
    // The stack grows downward: an empty one has `esp` one past the last slot, and a push moves it
    // toward slots[0]. After the error it must be back at the top, with each slot reset to the .F.
    // type so that no value is left behind in it.
    EXPECT_EQ(small.esp, small.slots + small.slot_count);
    for (size_t i = 0; i < small.slot_count; ++i) EXPECT_EQ(small.slots[i].value.type, type_false);
}

TEST_F(VmFixture, PushBelowTheSlotArrayRaises9010) {
    // Room for four values and a program that pushes five. The pushes of 0 to 3 fill the slots,
    // and the push of 4 would go below slots[0].
    VmStack small(runtime.vm, 4, 4);
    for (int i = 0; i < 5; ++i) ci(b, i);
    b.add<VmOpReturnValue>();
    std::unique_ptr<Program> p(b.build());
    expect_slots_exhausted(small, p.get());
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// The same FOR tests with step, limit and counter in frame slots, read as
// the code generator reads them (55, 55, 51 with the slot, 41): the
// interpreter runs that sequence as one while all three are integers.
class ForTestFromSlots : public VmFixture, public ::testing::WithParamInterface<OpCase> {};

// Takes a row of for_cases, moves its three constants into slots 1 to 3 and runs the loop test on
// reads of those slots. The expected answers are those of the version on the stack.
TEST_P(ForTestFromSlots, SameAnswerAsFromTheStack) {
    OpCase const& c = GetParam();
    // The case pushes step, limit, counter then the jump; store them instead.
    ProgramBuilder pushes;
    // The row is built in a builder of its own, only to read its operations. `source` has to live
    // until the loop below is done, since `op` points into it.
    c.build(pushes);
    std::unique_ptr<Program> source(pushes.build());
    uint32_t counter = sym("counter");
    b.local(sym("forstep"), 1);
    b.local(sym("forto"), 2);
    b.local(counter, 3);
    b.add<VmOpDefLocalOffset>(3, counter);
    // Operation k of the row goes to slot k + 1: step to 1, limit to 2, counter to 3.
    for (uint64_t k = 0; k < 3; ++k) {
        VmOp const* op = source->code[k];
        // The constant is added again by its opcode. Integers and numerics keep their value and
        // anything else is stored as a null, so for_cases has to stay with these three kinds.
        if (op->opcode == OP_CONST_INTEGER)
            b.add<VmOpReadConstInteger>(static_cast<VmOpReadConstInteger const*>(op)->value);
        else if (op->opcode == OP_CONST_NUMERIC)
            b.add<VmOpReadConstNumeric>(static_cast<VmOpReadConstNumeric const*>(op)->value);
        else
            b.add<VmOpReadConstNull>();
        b.add<VmOpWriteMemvarByOffset>(k + 1);
    }
    // Index 7, after the one definition at 0 and three pairs of constant and write at 1 to 6. The
    // reads are 7 to 9 and the jump is 10, so the answers begin at 11 and 13.
    b.add<VmOpReadLocalMemvarByOffset>(1);  // 7
    b.add<VmOpReadLocalMemvarByOffset>(2);
    b.add<VmOpReadByName>(counter, 3);
    b.jump<VmOpForCondFalseJump>(13);
    b.add<VmOpReadConstInteger>(1);  // 11
    b.add<VmOpReturnValue>();
    b.add<VmOpReadConstInteger>(2);  // 13
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), c.want);
    expect_clean();
}
// The prefix ForTest is used a second time without a clash, because it belongs to another test
// suite here.
INSTANTIATE_TEST_SUITE_P(ForTest, ForTestFromSlots, ::testing::ValuesIn(for_cases),
                         [](auto const& i) { return std::string(i.param.name); });

TEST_F(VmFixture, SlotAdditionOverflowFallsBackToTheValueLayer) {
    uint32_t s = sym("s"), i = sym("i");
    b.local(s, 1);
    b.local(i, 2);
    b.add<VmOpDefLocalOffset>(1, s);
    b.add<VmOpDefLocalOffset>(2, i);
    // With s = INT64_MAX and i = 2 the first addition leaves the integer range and must make s
    // numeric, while the second still fits and gives i = 4.
    b.add<VmOpReadConstInteger>(INT64_MAX);
    b.add<VmOpWriteMemvarByOffset>(1);
    b.add<VmOpReadConstInteger>(2);
    b.add<VmOpWriteMemvarByOffset>(2);
    b.add<VmOpReadByName>(i, 2);       // s = s + i, the short form
    b.add<VmOpReadAddWriteLocal>(1);
    b.add<VmOpReadLocalMemvarByOffset>(2);
    // The slot is both the operand just pushed and the target, so the operand must have been read
    // before the slot is written.
    b.add<VmOpReadAddWriteLocal>(2);   // i = i + i
    b.add<VmOpReadLocalMemvarByOffset>(1);
    b.add<VmOpReadLocalMemvarByOffset>(2);
    b.add<VmOpBinarySub>();            // 9.2e18 - 4
    b.add<VmOpReturnValue>();
    // The 4 is lost below the 15 digits shown. The point is the N: an addition that wrapped around
    // would have shown an integer.
    EXPECT_EQ(run(b.build()), "N:9.22337203685478e+18");
    expect_clean();
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// LOCAL s, i: s = 0: FOR i = 1 TO limit STEP step: s = s + i: ENDFOR: RETURN s,
// laid out as the code generator lays it out (the sequences run fused).
Program* for_loop(ProgramBuilder& b, VmFixture& f, Build limit, Build step) {
    // The targets 10 and 19 are counted from the start: definitions 0 and 1, s at 2 and 3, i at 4
    // and 5, limit at 6 and 7, step at 8 and 9. For that `limit` and `step` have to add one
    // operation each.
    uint32_t s = f.sym("s"), i = f.sym("i");
    b.local(s, 1);
    b.local(i, 2);
    b.local(f.sym("forto"), 3);
    b.local(f.sym("forstep"), 4);
    b.add<VmOpDefLocalOffset>(1, s);
    b.add<VmOpDefLocalOffset>(2, i);
    b.add<VmOpReadConstInteger>(0);
    b.add<VmOpWriteMemvarByOffset>(1);
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemvarByOffset>(2);
    limit(b);
    b.add<VmOpWriteMemvarByOffset>(3);
    step(b);
    b.add<VmOpWriteMemvarByOffset>(4);
    // Pushed in the order the test wants: step, limit, counter. The test stands before the body,
    // so a loop whose start is already past its limit runs zero times.
    b.add<VmOpReadLocalMemvarByOffset>(4);  // 10: the test
    b.add<VmOpReadLocalMemvarByOffset>(3);
    b.add<VmOpReadByName>(i, 2);
    b.jump<VmOpForCondFalseJump>(19);
    b.add<VmOpReadByName>(i, 2);            // s = s + i
    b.add<VmOpReadAddWriteLocal>(1);
    // The step is added to i by the same pair of operations that adds i to s, with slot 2 as the
    // target.
    b.add<VmOpReadLocalMemvarByOffset>(4);  // the step
    b.add<VmOpReadAddWriteLocal>(2);
    b.jump<VmOpJump>(10);
    b.add<VmOpReadByName>(s, 1);            // 19
    b.add<VmOpReturnValue>();
    return b.build();
}

TEST_F(VmFixture, WholeForLoopsGiveTheirSums) {
    EXPECT_EQ(run(for_loop(b, *this, I(10), I(1))), "I:55");
    EXPECT_EQ(run(for_loop(b, *this, I(10), I(3))), "I:22");      // 1 4 7 10
    EXPECT_EQ(run(for_loop(b, *this, I(0), I(1))), "I:0");        // never runs
    EXPECT_EQ(run(for_loop(b, *this, I(-5), I(-2))), "I:-8");     // 1 -1 -3 -5
    // The counter starts as the integer 1 and becomes numeric with the first step of 0.5. So the
    // loop begins with mixed types and has to go on correctly after the change: 1 + 1.5 + 2 is
    // 4.5.
    EXPECT_EQ(run(for_loop(b, *this, N(2.0, 1), N(0.5, 1))), "N:4.5");  // 1 1.5 2
    expect_clean();
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// A variable and an integer constant: `x + k`, `x - k` (51 with its slot or
// 55, 60, then 2 or 3) and `x < k` with the jump after it (51 or 55, 60,
// 8-13, then 31). The interpreter runs these as one while the variable
// holds an integer; every value gives the answer, or the error, of the
// same operations with both operands pushed as constants.
struct ConstantCase {
    char const* name;
    Build value;
    int64_t k;
};

// The rows carry no answers, since the tests get them by running the same operations on pushed
// constants. The range rows sit on the edge for one operation and inside for the other: INT64_MAX
// with 1 overflows on `+` but not on `-`, and with -1 it is the other way round. The last four
// rows hold something other than an integer.
ConstantCase const variable_constant_cases[] = {
    {"integer", I(5), 3},
    {"negative_constant", I(5), -7},
    {"top_of_range", I(INT64_MAX), 1},
    {"bottom_of_range", I(INT64_MIN), 1},
    {"top_minus_negative", I(INT64_MAX), -1},
    {"numeric", N(2.5, 1), 1},
    {"string", C("a"), 1},
    {"null", Null(), 2},
    {"logical", T(), 1},
};

class ConstantSequences : public VmFixture, public ::testing::WithParamInterface<ConstantCase> {
protected:
    // The value shown, or "E:n" for the error n the program raises.
    std::string outcome(Program* p) {
        // Takes ownership of the program, which is freed on leaving, also after an error.
        std::unique_ptr<Program> owned(p);
        Variant r;
        std::string shown;
        try {
            execute_program(&stack, 0, false, p, &r);
            shown = show(r);
        } catch (RuntimeError const& e) {
            shown = "E:" + std::to_string(e.number);
        }
        // Needed on both paths, as the result may hold a string. The text in `shown` was made
        // before.
        r.release(&stack);
        return shown;
    }
    // LOCAL x = value, then the variable read by `read_by_name` (51) or by
    // 55, the constant and `tail`.
    Program* from_slot(bool read_by_name, std::function<void()> tail) {
        // The read of x is always operation 3, after the definition, the value and the write. The
        // constant is 4 and `tail` begins at 5. The tests use these indices for the fused mark and
        // for the jump target.
        uint32_t x = sym("x");
        b.local(x, 1);
        b.add<VmOpDefLocalOffset>(1, x);
        GetParam().value(b);
        b.add<VmOpWriteMemvarByOffset>(1);
        if (read_by_name)
            b.add<VmOpReadByName>(x, 1);
        else
            b.add<VmOpReadLocalMemvarByOffset>(1);
        ci(b, GetParam().k);
        tail();
        return b.build();
    }
    // The reference form: the value is operation 0, the constant 1, and `tail` begins at 2.
    Program* from_stack(std::function<void()> tail) {
        GetParam().value(b);
        ci(b, GetParam().k);
        tail();
        return b.build();
    }
};

TEST_P(ConstantSequences, ArithmeticAsFromTheStack) {
    for (bool by_name : {false, true}) {
        for (uint8_t opcode : {OP_ADD, OP_SUB}) {
            auto tail = [&] {
                if (opcode == OP_ADD)
                    b.add<VmOpBinaryAdd>();
                else
                    b.add<VmOpBinarySub>();
                b.add<VmOpReturnValue>();
            };
            Program* fused = from_slot(by_name, tail);
            // Checks that the sequence was really recognised. Without this the comparison below
            // could pass with the plain operations on both sides. The mark sits on the first
            // operation of the sequence, the read of x.
            ASSERT_EQ(fused->code[3]->fused, fused_constant_arithmetic);
            std::string want = outcome(from_stack(tail));
            EXPECT_EQ(outcome(fused), want) << (by_name ? "51 " : "55 ") << int(opcode);
            expect_clean();
        }
    }
}

TEST_P(ConstantSequences, ComparisonAndJumpAsFromTheStack) {
    for (bool by_name : {false, true}) {
        // 1 when the comparison holds, 2 when it does not.
        auto tail = [&](size_t at) {
            b.add<VmOpBinaryLt>();
            // `at` is the index of the comparison, so the 2 stands four operations later: at 9
            // when the tail begins at 5, at 6 when it begins at 2. A null comparison takes this
            // jump as well.
            b.jump<VmOpCondFalseOrNullJump>(at + 4);
            ci(b, 1);
            b.add<VmOpReturnValue>();
            ci(b, 2);
            b.add<VmOpReturnValue>();
        };
        // The tail has to be told where it starts, because the two forms put a different number of
        // operations before it.
        Program* fused = from_slot(by_name, [&] { tail(5); });
        ASSERT_EQ(fused->code[3]->fused, fused_compare_constant_jump);
        std::string want = outcome(from_stack([&] { tail(2); }));
        EXPECT_EQ(outcome(fused), want) << (by_name ? "51" : "55");
        expect_clean();
    }
}
INSTANTIATE_TEST_SUITE_P(Values, ConstantSequences, ::testing::ValuesIn(variable_constant_cases),
                         [](auto const& i) { return std::string(i.param.name); });

// The sequence needs room for both operands; with room for one the plain
// operations run and the constant's push raises 9010.
TEST_F(VmFixture, ConstantArithmeticWithoutRoomRaisesAtTheConstant) {
    // Three slots: the local takes one and the two reads fill the others, so the constant finds
    // none.
    VmStack small(runtime.vm, 3, 4);
    uint32_t x = sym("x");
    b.local(x, 1);
    b.add<VmOpDefLocalOffset>(1, x);
    ci(b, 5);
    b.add<VmOpWriteMemvarByOffset>(1);
    b.add<VmOpReadLocalMemvarByOffset>(1);  // slot 1 is the local: two left
    b.add<VmOpReadLocalMemvarByOffset>(1);  // one left
    ci(b, 1);
    b.add<VmOpBinarySub>();
    b.add<VmOpReturnValue>();
    std::unique_ptr<Program> p(b.build());
    // The second read, operation 4, starts the sequence. The mark depends on the operations alone,
    // so it is set even though this stack will be too small. The room is a matter for the run.
    ASSERT_EQ(p->code[4]->fused, fused_constant_arithmetic);
    expect_slots_exhausted(small, p.get());
}

// A slot returned at once (`RETURN x`) goes straight into the result; with
// no room for the read's push, the plain read runs and raises 9010, as it
// would without the sequence.
TEST_F(VmFixture, ReturnOfASlotNeedsTheRoomOfItsRead) {
    // With one slot the argument fills the stack and the read has no room, so 9010 is due. With
    // two the read fits and 5 is returned.
    for (size_t slot_count : {1, 2}) {
        VmStack small(runtime.vm, slot_count, 4);
        b.local(sym("x"), 1);
        b.add<VmOpReadLocalMemvarByOffset>(1);
        b.add<VmOpReturnValue>();
        std::unique_ptr<Program> p(b.build("f", 1));
        ASSERT_EQ(p->code[0]->fused, fused_return_slot);
        (--small.esp)->value.set_integer(5);  // the argument: slot 1
        Variant r;
        int error = 0;
        try {
            execute_program(&small, 1, false, p.get(), &r);
        } catch (RuntimeError const& e) {
            error = e.number;
        }
        // The argument belongs to the caller, which has to pop it after an error just as after a
        // normal return. Only then can `esp` be back at the top.
        pop_arguments(&small, 1);
        if (slot_count == 1) {
            EXPECT_EQ(error, 9010);
        } else {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(show(r), "I:5");
        }
        EXPECT_EQ(small.esp, small.slots + small.slot_count);
    }
}

}  // namespace
}  // namespace tarvokit::test
