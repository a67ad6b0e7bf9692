// TRY/CATCH and THROW: the CATCH search in the same and in outer frames,
// WHEN conditions, thrown values, and the bookkeeping of TRY entries.
#include "tarvokit/value_interface.h"
#include "vm/error_handling.h"
#include "vm_harness.h"

namespace tarvokit::test {
namespace {

// A native function that throws its first argument, for programs to call as an operation.
void throw_statement(VmStack* stack, size_t) { vm_throw_value(stack, Param(stack, 1)); }

// `x` is never given a value in these tests, so reading it is the simple way to raise error 12.
struct TryCatch : VmFixture {
    uint32_t e = sym("e");
    uint32_t x = sym("undefined_x");

    // A WHEN program: always, or "exception.ErrorNo = n" on its slot 1.
    Program* when_always() {
        // A WHEN program gets a builder of its own, because `b` may be halfway through the program
        // that contains the TRY.
        ProgramBuilder w;
        w.add<VmOpReadConstTrue>();
        w.add<VmOpReturnValue>();
        return w.build();
    }
    Program* when_error_is(int64_t n) {
        ProgramBuilder w;
        w.local(sym("e"), 1);
        // The empty slot goes under the object and takes the property's value, which the
        // comparison with `n` then uses.
        w.add<VmOpEspAlloc>();
        w.add<VmOpReadLocalMemvarByOffset>(1);
        w.add<VmOpReadProperty>(sym("errorno"), 0);
        w.add<VmOpReadConstInteger>(n);
        w.add<VmOpBinaryEq>();
        w.add<VmOpReturnValue>();
        return w.build();
    }
    // Pushes e.<property>.
    void read_e(ProgramBuilder& p, char const* property) {
        p.add<VmOpEspAlloc>();
        p.add<VmOpReadMemvarByName>(e);
        p.add<VmOpReadProperty>(sym(property), 0);
    }
    // TRY; <body ops, `protected_ops` of them>; jump past; CATCH TO e: RETURN e.<property>;
    // after: RETURN 0
    Program* try_program(std::function<void(ProgramBuilder&)> body, uint64_t protected_ops,
                         char const* property, Program* when) {
        // The TRY is operation 0 and protects from 1 up to, but not including, 1 + protected_ops.
        // The jump past the handler follows the body, so the handler starts at 2 + protected_ops.
        // Its five operations end in a return, which puts the final RETURN 0 at handler + 5. The
        // caller has to give the exact number of body operations.
        VmOpTry* t = b.try_block(1, 1 + protected_ops);
        body(b);
        uint64_t handler = 2 + protected_ops;
        b.catch_clause(t, handler, e, when);
        b.jump<VmOpJump>(handler + 5);
        // The body may have been stopped with operands still on the stack. They are dropped before
        // the handler pushes its own.
        b.add<VmOpResetEsp>();
        read_e(b, property);
        b.add<VmOpReturnValue>();
        b.add<VmOpReadConstInteger>(0);
        b.add<VmOpReturnValue>();
        return b.build("main");
    }
};

TEST_F(TryCatch, SameFrameCatchGetsTheErrorObject) {
    auto body = [&](ProgramBuilder& p) { p.add<VmOpReadMemvarByName>(x); };
    EXPECT_EQ(run(try_program(body, 1, "errorno", when_always())), "I:12");
    EXPECT_EQ(run(try_program(body, 1, "message", when_always())),
              "C:Variable 'UNDEFINED_X' is not found.");
    EXPECT_EQ(run(try_program(body, 1, "detail", when_always())), "C:UNDEFINED_X");
    // Three errors have been caught by now, yet there is a single record: a new error replaces the
    // old one.
    ASSERT_EQ(stack.error_records.size(), 1u);
    EXPECT_EQ(show(stack.error_records[0].values[0]), "I:12");
    EXPECT_EQ(stack.last_error.number, 12);
    EXPECT_TRUE(stack.last_error.reported);
    // The catching frame's e was a private of it: gone now.
    expect_clean();
}

TEST_F(TryCatch, OuterFrameCatchesAfterTheCalleesPrivatesAreGone) {
    uint32_t p = sym("p");
    // The callee makes a private p with the value 1 and then fails on x, so leaving its frame has
    // to remove p before the caller's handler looks.
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemarByName>(p);
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    UserFunction callee(b.build("callee"));
    auto body = [&](ProgramBuilder& q) {
        q.add<VmOpEspAlloc>();
        q.add<VmOpCallUserFunction>(&callee, 0);
    };
    // CATCH: RETURN e.ErrorNo + (p is gone: .F. -> 0 via IIF-free arithmetic)
    VmOpTry* t = b.try_block(1, 3);
    body(b);
    b.catch_clause(t, 4, e, when_always());
    b.jump<VmOpJump>(12);
    b.add<VmOpResetEsp>();  // 4
    // The tolerant read gives .F. when p is gone. Were p still 1, the jump after it would raise 11
    // for a number, outside the protected range, and the run would not end in 12.
    b.add<VmOpTryReadMemvarByName>(p);
    b.jump<VmOpCondTrueJump>(12);  // p must not be .T.-like; it is .F.
    read_e(b, "errorno");
    b.add<VmOpReturnValue>();
    b.add<VmOpReturn>();
    b.add<VmOpReturn>();
    b.add<VmOpReadConstInteger>(0);  // 12
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build("caller")), "I:12");
    expect_clean();
}

TEST_F(TryCatch, WhenSkipsOtherErrorsToTheNextClauseOrOuterTry) {
    // IF on a number raises 11; the first clause wants 12, the second any.
    VmOpTry* t = b.try_block(1, 3);
    b.add<VmOpReadConstInteger>(1);
    b.jump<VmOpCondFalseOrNullJump>(3);
    // Clauses are tried in the order they are added. The error is 11, so this one refuses and the
    // next, which takes anything, gets it.
    b.catch_clause(t, 4, e, when_error_is(12));
    b.catch_clause(t, 7, e, when_always());
    b.add<VmOpReturn>();            // 3
    b.add<VmOpResetEsp>();          // 4: first handler
    b.add<VmOpReadConstString>(str("first"));
    b.add<VmOpReturnValue>();
    b.add<VmOpResetEsp>();          // 7: second handler
    read_e(b, "errorno");
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:11");

    // Nested: the inner TRY's WHEN refuses, the outer one catches.
    VmOpTry* outer = b.try_block(1, 4);
    VmOpTry* inner = b.try_block(2, 4);
    b.add<VmOpReadConstInteger>(1);
    b.jump<VmOpCondTrueJump>(4);
    b.catch_clause(inner, 5, e, when_error_is(12));
    b.catch_clause(outer, 8, e, when_always());
    b.add<VmOpReturn>();        // 4
    b.add<VmOpResetEsp>();      // 5
    b.add<VmOpReadConstString>(str("inner"));
    b.add<VmOpReturnValue>();
    b.add<VmOpResetEsp>();      // 8
    b.add<VmOpReadConstString>(str("outer"));
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "C:outer");
    expect_clean();
}

TEST_F(TryCatch, ThrownValueArrivesInUserValueAndWhenSeesIt) {
    auto body = [&](ProgramBuilder& p) {
        p.add<VmOpReadConstString>(str("x"));
        p.add<VmOpCallNativeVoid>(&throw_statement, 1);
    };
    EXPECT_EQ(run(try_program(body, 2, "uservalue", when_always())), "C:x");
    // A thrown value has no error number of its own. The object shows 0, and that is what the WHEN
    // below matches.
    EXPECT_EQ(run(try_program(body, 2, "errorno", when_always())), "I:0");
    // WHEN e.ErrorNo = 0 sees the thrown object.
    EXPECT_EQ(run(try_program(body, 2, "uservalue", when_error_is(0))), "C:x");
    expect_clean();
}

TEST_F(TryCatch, ThrowTravelsThroughFramesAndWithoutTryRaises2059) {
    b.add<VmOpReadConstInteger>(5);
    b.add<VmOpWriteMemarByName>(sym("p"));
    b.add<VmOpReadConstInteger>(77);
    b.add<VmOpCallNativeVoid>(&throw_statement, 1);
    b.add<VmOpReturn>();
    // The call operation stores the function's address, so `thrower` has to outlive the run.
    UserFunction thrower(b.build("thrower"));
    auto body = [&](ProgramBuilder& p) {
        p.add<VmOpEspAlloc>();
        p.add<VmOpCallUserFunction>(&thrower, 0);
    };
    EXPECT_EQ(run(try_program(body, 2, "uservalue", when_always())), "I:77");
    expect_clean();

    // The same throw with no TRY around it. It leaves the program as a RuntimeError with a fixed
    // number and text, and the thrown 1 does not appear in them.
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpCallNativeVoid>(&throw_statement, 1);
    b.add<VmOpReturn>();
    RuntimeError caught;
    try {
        run(b.build());
    } catch (RuntimeError const& err) {
        caught = err;
    }
    EXPECT_EQ(caught.number, 2059);
    EXPECT_EQ(caught.message.u8str(), "Unhandled Structured Exception.");
    expect_clean();
}

// Walks the list of TRY entries that hangs on the current frame.
size_t try_entries(VmStack* stack) {
    size_t n = 0;
    for (FrameTryEntry* t = stack->frame->tries; t != nullptr; t = t->next) ++n;
    return n;
}
// Native code runs without a frame of its own in between, so this counts the entries of the
// program that called it.
void count_tries(VmStack* stack, size_t, Variant* result) {
    result->set_integer(static_cast<int64_t>(try_entries(stack)));
}

TEST_F(TryCatch, TryInALoopKeepsOneEntry) {
    // i = 0; DO WHILE i < 1000000: TRY: i = i + 1: CATCH: ENDTRY: ENDDO
    uint32_t i = sym("i");
    b.local(i, 1);
    b.add<VmOpReadConstInteger>(0);
    b.add<VmOpWriteMemvarByOffset>(1);
    b.add<VmOpReadLocalMemvarByOffset>(1);  // 2
    b.add<VmOpReadConstInteger>(1000000);
    b.add<VmOpBinaryLt>();
    b.jump<VmOpCondFalseOrNullJump>(11);
    // Each pass runs this operation again. It must reuse its entry: a new one per pass would leave
    // a million in the list instead of 1.
    VmOpTry* t = b.try_block(7, 9);  // 6
    b.add<VmOpReadConstInteger>(1);  // 7
    b.add<VmOpReadAddWriteLocal>(1);
    b.jump<VmOpJump>(2);             // 9
    b.add<VmOpResetEsp>();           // 10: handler
    b.catch_clause(t, 10, e, when_always());
    b.add<VmOpEspAlloc>();           // 11
    b.add<VmOpCallNative>(&count_tries, 0);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:1");
    expect_clean();
}

TEST_F(TryCatch, AWhenThatRaisesReplacesTheErrorAndLeavesInOrder) {
    ProgramBuilder w;
    // The condition "a" < 1 raises 107 while the search for a handler is still going on for error
    // 12.
    w.add<VmOpReadConstString>(str("a"));
    w.add<VmOpReadConstInteger>(1);
    w.add<VmOpBinaryLt>();
    w.add<VmOpReturnValue>();
    auto body = [&](ProgramBuilder& p) {
        // This string is still on the stack when x fails, so the final check also shows that it
        // was released.
        p.add<VmOpReadConstString>(str("pending operand"));
        p.add<VmOpReadMemvarByName>(x);
    };
    EXPECT_EQ(error_of_run(try_program(body, 2, "errorno", w.build())), 107);
    EXPECT_EQ(stack.last_error.number, 107);
    expect_clean();
}

TEST_F(TryCatch, EmptyRangeProtectsNothing) {
    // The end of a range is not part of it, so 1 to 1 is empty. The failing read at 1 is outside,
    // and 12 leaves the program.
    VmOpTry* t = b.try_block(1, 1);
    b.add<VmOpReadMemvarByName>(x);
    b.catch_clause(t, 2, e, when_always());
    b.add<VmOpReturn>();
    EXPECT_EQ(error_of_run(b.build()), 12);
    expect_clean();
}

}  // namespace
}  // namespace tarvokit::test
