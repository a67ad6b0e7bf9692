// The interpreter's invariant checks (vm/interpreter_checks.h), compiled
// into the sanitizer tree only: a stack that breaks one stops the loop at
// the next operation with the invariant named, before the operation runs.
// Each case breaks one invariant from outside the loop or with an
// operation stream the code generator never makes.
#include <memory>

#include "vm_harness.h"

namespace tarvokit::test {
namespace {

#if TARVOKIT_VM_CHECKS

struct InterpreterChecksDeathTest : VmFixture {
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // CONST_INTEGER 1, RETURN_VALUE.
    std::unique_ptr<Program> return_one() {
        b.add<VmOpReadConstInteger>(1);
        b.add<VmOpReturnValue>();
        return std::unique_ptr<Program>(b.build());
    }
    // Runs `p` in a frame of its own; the death tests' child ends inside.
    void run_kept(Program const* p) {
        Variant r;
        execute_program(&stack, 0, false, p, &r);
        r.release(&stack);
    }
};

// The stream runs as it should on a sound stack: the checks see nothing.
TEST_F(InterpreterChecksDeathTest, SoundStackRuns) {
    EXPECT_EQ(run(return_one().release()), "I:1");
    expect_clean();
}

// A slot past the top left declared (state not 0): the first push would
// write into it.
TEST_F(InterpreterChecksDeathTest, SlotPastTheTopNotReleased) {
    std::unique_ptr<Program> p = return_one();
    stack.esp[-1].state = memvar_local;
    EXPECT_DEATH(run_kept(p.get()), "interpreter invariant broken: next_slots_released");
    stack.esp[-1].state = memvar_undefined;
}

// A value left in a slot past the top: an empty push would find it there.
TEST_F(InterpreterChecksDeathTest, SlotPastTheTopHoldsAValue) {
    std::unique_ptr<Program> p = return_one();
    stack.esp[-2].value.type = type_true;
    EXPECT_DEATH(run_kept(p.get()), "interpreter invariant broken: next_slots_released");
    stack.esp[-2].value.type = type_false;
}

// A pop with no operand (ESP_FREE at entry) takes the frame's LOCAL: the
// top passes the frame's bottom, which the next operation sees.
TEST_F(InterpreterChecksDeathTest, PopPastTheFramesBottom) {
    b.local(sym("n"), 1);
    b.add<VmOpEspFree>();
    b.add<VmOpReturn>();
    std::unique_ptr<Program> p(b.build());
    EXPECT_DEATH(run_kept(p.get()),
                 "interpreter invariant broken: limit <= sp && sp <= stack->frame_bottom");
}

#endif

}  // namespace
}  // namespace tarvokit::test
