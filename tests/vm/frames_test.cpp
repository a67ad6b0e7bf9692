// Frames and calls: arguments and locals, the depth limit, memory variables
// seen across calls and taken back on return, QUIT and CANCEL unwinding.
#include "tarvokit/value_interface.h"
#include "vm_harness.h"

namespace tarvokit::test {
namespace {

// Builds short operation streams with the fixture's builder `b`, runs them on its stack, and
// compares the value as text or the error number. A stream runs either as a program of its own, or
// as a UserFunction entered by call and call_error, which push the arguments themselves. Inside a
// stream the order is fixed: result slot, arguments, then the call. Each build ends one stream, so
// jump targets count from zero again in the next. Tests that leave no public variable close with
// expect_clean, since a leftover value or binding would reach the next run on the same stack.
struct Frames : VmFixture {
    // Calls `f` with integer arguments from the test (no frame running).
    std::string call(UserFunction& f, std::vector<int64_t> args) {
        // The stack grows down, so esp moves before the write and the first argument lies deepest.
        for (int64_t a : args) (--stack.esp)->value.set_integer(a);
        Variant r;
        // exec leaves the arguments where they are; taking them off afterwards is the caller's
        // part.
        f.exec(&stack, args.size(), false, &r);
        pop_arguments(&stack, args.size());
        // The text is taken before release gives the value up.
        std::string s = show(r);
        r.release(&stack);
        return s;
    }
    int call_error(UserFunction& f, std::vector<int64_t> args) {
        // Taken before call pushes anything, so it marks the level to return to.
        Memvar* saved = stack.esp;
        try {
            call(f, args);
        } catch (RuntimeError const& e) {
            // The exception left call before its pop_arguments ran, so the arguments are still on
            // the stack.
            stack.pop_to(saved);
            return e.number;
        }
        // 0 stands for a call that raised nothing.
        return 0;
    }
};

// f(a, b) = a + b, with LPARAMETERS-style locals.
Program* adder(ProgramBuilder& b, uint32_t a, uint32_t c) {
    // Slots count from 1 and follow the order in which the arguments were pushed.
    b.local(a, 1);
    b.local(c, 2);
    b.add<VmOpInitLParameters>(2);
    b.add<VmOpReadLocalMemvarByOffset>(1);
    b.add<VmOpReadLocalMemvarByOffset>(2);
    b.add<VmOpBinaryAdd>();
    b.add<VmOpReturnValue>();
    return b.build("adder", 2);
}

TEST_F(Frames, ArgumentsBecomeFrameSlotsAndMissingOnesReadFalse) {
    UserFunction f(adder(b, sym("a"), sym("b")));
    EXPECT_EQ(call(f, {2, 3}), "I:5");
    // The argument count stays readable after the call has returned.
    EXPECT_EQ(stack.call_argc, 2u);
    EXPECT_EQ(call_error(f, {2}), 107);  // 2 + .F.
    EXPECT_EQ(call_error(f, {1, 2, 3}), 94);
    expect_clean();

    // A caller pushes the result slot, then the arguments.
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(40);
    b.add<VmOpReadConstInteger>(2);
    // The result lands in the slot allocated first, which is then the top value for the return.
    b.add<VmOpCallUserFunction>(&f, 2);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:42");
    expect_clean();
}

TEST_F(Frames, MissingParameterIsFalse) {
    uint32_t a = sym("a");
    b.local(a, 1);
    b.local(sym("b"), 2);
    // No parameter operation runs here: 7 fills slot 1, and the declared slot 2 reads .F. from the
    // call alone.
    b.add<VmOpReadLocalMemvarByOffset>(2);
    b.add<VmOpReturnValue>();
    UserFunction f(b.build("f", 2));
    EXPECT_EQ(call(f, {7}), "L:.F.");
    expect_clean();
}

// depth(n): n = 0 -> 0, else depth(n - 1).
TEST_F(Frames, The128thFrameRunsAndThe129thRaises103) {
    // Starts without a program, because the stream below needs the address of `f` before it can be
    // built.
    UserFunction f(nullptr);
    b.local(sym("n"), 1);
    b.add<VmOpInitLParameters>(1);
    b.add<VmOpReadLocalMemvarByOffset>(1);  // 1
    b.add<VmOpReadConstInteger>(0);
    b.add<VmOpBinaryEq>();
    // Operations count from zero, so 7 is the slot allocation that opens the recursive branch.
    // With n = 0 the comparison is true and the two operations in between return 0.
    b.jump<VmOpCondFalseOrNullJump>(7);  // 4
    b.add<VmOpReadConstInteger>(0);
    b.add<VmOpReturnValue>();
    b.add<VmOpEspAlloc>();  // 7
    b.add<VmOpReadLocalMemvarByOffset>(1);
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpBinarySub>();
    b.add<VmOpCallUserFunction>(&f, 1);
    b.add<VmOpReturnValue>();
    f.program = b.build("depth", 1);
    // Each value of n from 127 down to 0 takes a frame of its own.
    EXPECT_EQ(call(f, {127}), "I:0");  // 128 frames
    // Starting at 128 needs one frame more, and the error has to pass through all the frames
    // already running.
    EXPECT_EQ(call_error(f, {128}), 103);
    expect_clean();
}

TEST_F(Frames, LocalsPastTheSlotArrayRaise9010BeforeTheFrameExists) {
    // Distinct names at offsets 1 to 2000, so the frame would need 2000 slots at once.
    for (uint32_t i = 0; i < 2000; ++i) b.local(sym(("v" + std::to_string(i)).c_str()), i + 1);
    b.add<VmOpReturn>();
    EXPECT_EQ(error_of_run(b.build()), 9010);
    EXPECT_EQ(stack.frame, nullptr);
    expect_clean();
}

TEST_F(Frames, PrivatesAreSeenByCalleesAndGoneAfterReturn) {
    uint32_t x = sym("x");
    // This stream declares no x, so the read has to find the caller's.
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    UserFunction reader(b.build("reader"));

    b.add<VmOpReadConstInteger>(5);
    b.add<VmOpWriteMemarByName>(x);  // a new private of this frame
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallUserFunction>(&reader, 0);
    b.add<VmOpReturnValue>();
    UserFunction creator(b.build("creator"));

    b.add<VmOpEspAlloc>();
    b.add<VmOpCallUserFunction>(&creator, 0);
    // Drops creator's result, so that only the read below decides how the stream ends.
    b.add<VmOpEspFree>();
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    Program* after = b.build("after");

    EXPECT_EQ(call(creator, {}), "I:5");
    // The whole error is kept, since the message is checked as well as the number.
    RuntimeError caught;
    try {
        run(after);
    } catch (RuntimeError const& e) {
        caught = e;
    }
    EXPECT_EQ(caught.number, 12);
    EXPECT_EQ(caught.message.u8str(), "Variable 'X' is not found.");
    expect_clean();
}

TEST_F(Frames, PrivateHidesTheCallersVariableUntilReturn) {
    uint32_t x = sym("x");
    // hider: PRIVATE x; x = 9; RETURN x
    b.add<VmOpDefPrivateSymbol>(x);
    b.add<VmOpReadConstInteger>(9);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    UserFunction hider(b.build("hider"));
    // peek: PRIVATE x; RETURN x (undefined: .F. through the tolerant read)
    b.add<VmOpDefPrivateSymbol>(x);
    b.add<VmOpTryReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    UserFunction peek(b.build("peek"));

    // x = 1; RETURN hider() + x
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallUserFunction>(&hider, 0);
    // Read after hider has returned, so the sum is 9 + 1 = 10. Had hider written to the caller's
    // x, it would be 18.
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpBinaryAdd>();
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:10");

    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallUserFunction>(&peek, 0);
    b.add<VmOpReturnValue>();
    // The caller's 1 must not show through: a private hides it even before it has a value.
    EXPECT_EQ(run(b.build()), "L:.F.");
    expect_clean();
}

TEST_F(Frames, ParametersBindsTheArgumentSlotByName) {
    uint32_t p = sym("p");
    // Reads by name, so it succeeds only if the argument slot of the calling frame can be found as
    // p.
    b.add<VmOpReadMemvarByName>(p);
    b.add<VmOpReturnValue>();
    UserFunction inner(b.build("inner"));
    b.add<VmOpInitParameter>(1, p);
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallUserFunction>(&inner, 0);
    b.add<VmOpReturnValue>();
    UserFunction outer(b.build("outer", 1));
    EXPECT_EQ(call(outer, {33}), "I:33");
    Memvar* m;
    // The name was bound to a slot of outer's frame, so it must be gone once that frame has
    // returned.
    EXPECT_FALSE(stack.get_memvar(p, &m));
    expect_clean();
}

TEST_F(Frames, RedefinitionsRaise1960WithTheName) {
    uint32_t x = sym("x");
    b.local(x, 1);
    b.add<VmOpDefLocalOffset>(1, x);
    b.add<VmOpDefPublicOffset>(1, x);
    b.add<VmOpReturn>();
    RuntimeError caught;
    try {
        run(b.build());
    } catch (RuntimeError const& e) {
        caught = e;
    }
    EXPECT_EQ(caught.number, 1960);
    EXPECT_EQ(caught.message.u8str(), "Illegal redefinition of variable 'X'.");
    expect_clean();

    // PUBLIC of a name visible as a private.
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemarByName>(x);
    // Offset 0 goes with a name that has no slot in its program; x had slot 1 in the stream above.
    b.add<VmOpDefPublicOffset>(0, x);
    b.add<VmOpReturn>();
    EXPECT_EQ(error_of_run(b.build()), 1960);
    expect_clean();

    // LOCAL on a slot that PARAMETERS bound by name.
    b.local(x, 1);
    b.add<VmOpInitParameter>(1, x);
    b.add<VmOpDefLocalOffset>(1, x);
    b.add<VmOpReturn>();
    // Declares one parameter, because the binding by name needs an argument slot.
    UserFunction f(b.build("f", 1));
    EXPECT_EQ(call_error(f, {1}), 1960);
    expect_clean();
}

TEST_F(Frames, PublicOutlivesItsFrameAndSurvivesARepeat) {
    uint32_t x = sym("x");
    b.add<VmOpDefPublicOffset>(0, x);
    // A repeated PUBLIC is accepted, unlike PUBLIC over a visible private, which raises 1960.
    b.add<VmOpDefPublicOffset>(0, x);
    b.add<VmOpReadConstInteger>(5);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpReturn>();
    // A bare return gives .T., not the value written last.
    EXPECT_EQ(run(b.build()), "L:.T.");
    Memvar* m;
    ASSERT_TRUE(stack.get_memvar(x, &m));
    EXPECT_EQ(m->state, memvar_public);
    EXPECT_EQ(show(m->value), "I:5");
    // With undo_top at the end of the undo area no entry is pending, so the public left nothing to
    // take back.
    EXPECT_EQ(stack.undo_top, stack.undo_begin + stack.undo_count);
}

TEST_F(Frames, EveryFrameTakesItsBindingsBack) {
    // 64 undo entries: 200 calls that each create a private never fill them.
    uint32_t x = sym("x");
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpReturn>();
    UserFunction f(b.build("f"));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(call(f, {}), "L:.T.");
    expect_clean();
}

// The exit travels as a C++ exception through the native call and both frames; the code tells the
// two statements apart.
void quit_statement(VmStack*, size_t) { throw RuntimeQuit(0); }
void cancel_statement(VmStack*, size_t) { throw RuntimeQuit(1); }

TEST_F(Frames, QuitAndCancelUnwindEveryFrame) {
    uint32_t x = sym("x");
    for (auto [fn, code] : {std::pair{&quit_statement, 0}, std::pair{&cancel_statement, 1}}) {
        b.add<VmOpReadConstString>(str("held"));
        b.add<VmOpWriteMemarByName>(x);
        // This string is still an operand when the native call throws, and the other is still
        // bound to x; unwinding must give up both.
        b.add<VmOpReadConstString>(str("operand"));
        b.add<VmOpCallNativeVoid>(fn, 0);
        b.add<VmOpReturn>();
        UserFunction inner(b.build("inner"));
        b.add<VmOpEspAlloc>();
        b.add<VmOpCallUserFunction>(&inner, 0);
        b.add<VmOpReturnValue>();
        std::unique_ptr<Program> outer(b.build("outer"));
        Variant r;
        // Neither exit code, so a run that ends without RuntimeQuit fails the comparison.
        int seen = -1;
        try {
            execute_program(&stack, 0, false, outer.get(), &r);
        } catch (RuntimeQuit const& q) {
            seen = q.exit_code;
        }
        EXPECT_EQ(seen, code);
        // Checked in each round, so the second one is known to start from a level stack.
        expect_clean();
    }
}

// sum(a, b) into the result; the window is the stack's during the call.
void sum_native(VmStack* stack, size_t argc, Variant* result) {
    EXPECT_EQ(stack->window_count, argc);
    result->set_integer(static_cast<int64_t>(*Param(stack, 1)) + static_cast<int64_t>(*Param(stack, 2)));
}

int64_t seen_argument = 0;
void remember_native(VmStack* stack, size_t argc) {
    // Param counts from 1 in push order, so argc names the last argument: 9 after pushing 8 and 9.
    seen_argument = static_cast<int64_t>(*Param(stack, argc));
}

TEST_F(Frames, NativeCallsSeeTheirArgumentsThroughTheWindow) {
    b.add<VmOpReadConstInteger>(8);
    b.add<VmOpReadConstInteger>(9);
    b.add<VmOpCallNativeVoid>(&remember_native, 2);
    // A native with a result needs its slot before the arguments; the void call above takes none.
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(20);
    b.add<VmOpReadConstInteger>(22);
    b.add<VmOpCallNative>(&sum_native, 2);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:42");
    EXPECT_EQ(seen_argument, 9);
    // The window belongs to a running native call and must not stay open after it.
    EXPECT_EQ(stack.window_base, nullptr);
    EXPECT_EQ(stack.window_count, 0u);
    expect_clean();
}

TEST_F(Frames, ThisTakesSlotOneWithTheExtraSlot) {
    b.local(sym("this"), 1);
    b.local(sym("a"), 2);
    b.add<VmOpReadLocalMemvarByOffset>(1);
    b.add<VmOpReadLocalMemvarByOffset>(2);
    b.add<VmOpBinarySub>();
    b.add<VmOpReturnValue>();
    UserFunction f(b.build("m", 1));
    (--stack.esp)->value.set_integer(10);  // THIS stands in
    (--stack.esp)->value.set_integer(3);
    Variant r;
    // The count leaves THIS out and the flag adds it, while the pop below counts both slots. Slot
    // 1 minus slot 2 is 10 - 3 = 7; swapped slots would give -7.
    f.exec(&stack, 1, true, &r);
    pop_arguments(&stack, 2);
    EXPECT_EQ(show(r), "I:7");
    EXPECT_EQ(stack.frame_argc(), 0u);
    expect_clean();
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

TEST_F(Frames, LocalWithoutSlotIsTheFramesOwnAndHiddenFromCallees) {
    uint32_t x = sym("x");
    b.add<VmOpTryReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    UserFunction peek(b.build("peek"));
    // LOCAL x; x = 4; IF peek() == .F. (the callee sees no x): RETURN x
    b.add<VmOpDefLocal>(x);
    b.add<VmOpReadConstInteger>(4);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallUserFunction>(&peek, 0);
    b.add<VmOpReadConstFalse>();
    b.add<VmOpBinaryEqEq>();
    // Operation 10 is the bare return, which gives .T., so I:4 can only come from a comparison
    // that held.
    b.jump<VmOpCondFalseOrNullJump>(10);
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    b.add<VmOpReturn>();  // 10
    EXPECT_EQ(run(b.build()), "I:4");
    // LOCAL of a name this frame made private is a redefinition.
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemarByName>(x);
    // The write above found no x and made a private, so this frame already owns the name.
    b.add<VmOpDefLocal>(x);
    b.add<VmOpReturn>();
    EXPECT_EQ(error_of_run(b.build()), 1960);
    expect_clean();
}

TEST_F(Frames, ReturnPointerHandsBackAReferenceToTheVariable) {
    uint32_t x = sym("x");
    // Defined from the test, outside any frame, so the variable outlives the program that returns
    // a reference to it.
    stack.define_public(0, x);
    Memvar* m;
    ASSERT_TRUE(stack.get_memvar(x, &m));
    b.add<VmOpReadMemvarPointerByName>(x);
    b.add<VmOpReturnPointer>();
    std::unique_ptr<Program> p(b.build("ref"));
    Variant r;
    execute_program(&stack, 0, false, p.get(), &r);
    // Stops here on another type, because r.p has a meaning only for a pointer.
    ASSERT_EQ(r.type, type_pointer);
    EXPECT_EQ(r.p.target, &m->value);
    r.release(&stack);
    // An empty stack has esp one past the last slot, since pushes move it down.
    EXPECT_EQ(stack.esp, stack.slots + stack.slot_count);
}

}  // namespace
}  // namespace tarvokit::test
