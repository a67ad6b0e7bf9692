// Variables, elements and members as operations see them: reads and writes
// by name and by slot, references, STORE, array elements, late calls with
// their argument conversion, macro statements and member operations.
#include "vm/objects/exception_object.h"
#include "vm/objects/object.h"
#include "tarvokit/array.h"
#include "tarvokit/object.h"
#include "tarvokit/value_interface.h"
#include "vm/compiler_host.h"
#include "vm/late_call.h"
#include "vm/vm_state.h"
#include "vm_harness.h"

namespace tarvokit::test {
namespace {

// arr(n): a one-dimensional array of n .F. elements.
void array_native(VmStack* stack, size_t, Variant* result) {
    // The second size of 0 is what makes the array one-dimensional.
    result->dimension(stack, static_cast<size_t>(static_cast<int64_t>(*Param(stack, 1))), 0);
}

struct Variables : VmFixture {
    uint32_t x = sym("x");
    uint32_t a = sym("a");

    // a = arr(n) into frame slot 1 (declared LOCAL).
    void local_array(int64_t n) {
        // The empty slot is pushed before the argument, and the call leaves its result there for
        // the write into slot 1. Calls in this file follow this order: slot, arguments, call.
        b.local(a, 1);
        b.add<VmOpDefLocalOffset>(1, a);
        b.add<VmOpEspAlloc>();
        b.add<VmOpReadConstInteger>(n);
        b.add<VmOpCallNative>(&array_native, 1);
        b.add<VmOpWriteMemvarByOffset>(1);
    }
};

TEST_F(Variables, ByNameAndBySlotWithReadAddWrite) {
    // x becomes 1 and then 3. a becomes 10 and then 10 + INT64_MAX, which no longer fits an
    // integer and turns numeric. The result a - x shows the same 15 digits as the sum.
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpReadConstInteger>(2);
    b.add<VmOpReadAddWrite>(x);  // x += 2
    b.local(a, 1);
    b.add<VmOpDefLocalOffset>(1, a);
    b.add<VmOpReadConstInteger>(10);
    b.add<VmOpWriteMemvarByOffset>(1);
    b.add<VmOpReadConstInteger>(INT64_MAX);
    b.add<VmOpReadAddWriteLocal>(1);  // overflows into a numeric
    b.add<VmOpReadByName>(a, 1);      // plain name with its slot
    b.add<VmOpReadByName>(x);         // plain name without slot
    b.add<VmOpBinarySub>();
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "N:9.22337203685478e+18");
    expect_clean();
}

// A plain name or a path root that is one of the program's locals gets its
// frame slot when the program is made; other names keep none. The slot is
// read only while it holds a live local: before LOCAL runs, the name is
// looked up as before (here a private of the caller).
TEST_F(Variables, NamesOfLocalsGetTheirSlotsWhenTheProgramIsMade) {
    // The local is declared before the reads are added, but the slots are filled in at b.build().
    // The checks below go by operation index, so the order of these lines matters.
    b.local(a, 2);
    b.add<VmOpReadByName>(a);
    b.add<VmOpReadFileObjectOrMemvarByName>(a);
    b.add<VmOpReadByName>(x);
    b.add<VmOpReadFileObjectOrMemvarByName>(x);
    b.add<VmOpReadMemvarArrayItemByName>(a, 1);
    b.add<VmOpWriteMemvarArrayItemByName>(a, 1);
    b.add<VmOpReadMemvarArrayItemByName>(x, 1);
    b.add<VmOpReturn>();
    std::unique_ptr<Program> p(b.build());
    EXPECT_EQ(static_cast<VmOpReadByName const*>(p->code[0])->slot, 2u);
    EXPECT_EQ(static_cast<VmOpReadFileObjectOrMemvarByName const*>(p->code[1])->slot, 2u);
    // Slot numbers start at 1, and 0 means that the name has no slot and is looked up.
    EXPECT_EQ(static_cast<VmOpReadByName const*>(p->code[2])->slot, 0u);
    EXPECT_EQ(static_cast<VmOpReadFileObjectOrMemvarByName const*>(p->code[3])->slot, 0u);
    EXPECT_EQ(static_cast<VmOpReadMemvarArrayItemByName const*>(p->code[4])->slot, 2u);
    EXPECT_EQ(static_cast<VmOpWriteMemvarArrayItemByName const*>(p->code[5])->slot, 2u);
    EXPECT_EQ(static_cast<VmOpReadMemvarArrayItemByName const*>(p->code[6])->slot, 0u);
    p.reset();

    // inner: a (private of main) + a (after LOCAL a = 10, the local), both roots.
    b.local(a, 1);
    // Before the definition runs, slot 1 holds no live local, although the operation already knows
    // the slot. The read therefore goes by name and finds the caller's 5.
    b.add<VmOpReadFileObjectOrMemvarByName>(a);
    b.add<VmOpDefLocalOffset>(1, a);
    b.add<VmOpReadConstInteger>(10);
    b.add<VmOpWriteMemvarByOffset>(1);
    // The same operation after the definition: now the slot is live, hides the caller's a and
    // gives 10.
    b.add<VmOpReadFileObjectOrMemvarByName>(a);
    b.add<VmOpBinaryAdd>();
    b.add<VmOpReadByName>(a);
    b.add<VmOpBinaryAdd>();
    b.add<VmOpReturnValue>();
    UserFunction inner(b.build("inner"));

    b.add<VmOpDefPrivateSymbol>(a);
    b.add<VmOpReadConstInteger>(5);
    b.add<VmOpWriteMemarByName>(a);
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallUserFunction>(&inner, 0);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:25");  // 5 (the private), then 10 twice (the local)
    expect_clean();
}

TEST_F(Variables, UndefinedNamesRaise12ButTheTolerantReadGivesFalse) {
    b.add<VmOpTryReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "L:.F.");
    // Three different ways of reading a name, which have to fail alike.
    for (uint8_t opcode : {OP_READ_BY_NAME, OP_READ_MEMVAR, OP_READ_FILE_OBJECT_OR_MEMVAR}) {
        if (opcode == OP_READ_BY_NAME) b.add<VmOpReadByName>(x);
        else if (opcode == OP_READ_MEMVAR) b.add<VmOpReadMemvarByName>(x);
        else b.add<VmOpReadFileObjectOrMemvarByName>(x);
        b.add<VmOpReturnValue>();
        EXPECT_EQ(error_of_run(b.build()), 12) << int(opcode);
    }
    // Adding to an undefined name is an error as well. It does not create the variable with the
    // operand as its value.
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpReadAddWrite>(x);
    b.add<VmOpReturn>();
    EXPECT_EQ(error_of_run(b.build()), 12);
    expect_clean();
}

TEST_F(Variables, AssignmentsThroughReferencesReachTheCallersVariable) {
    // set(r): r = "changed" (r received by reference)
    b.local(sym("r"), 1);
    // The write goes to slot 1, which holds a reference, and has to pass through it to the
    // caller's variable instead of replacing the reference.
    b.add<VmOpReadConstString>(str("changed"));
    b.add<VmOpWriteMemvarByOffset>(1);
    b.add<VmOpReturn>();
    UserFunction set(b.build("set", 1));

    b.add<VmOpReadConstString>(str("old"));
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadMemvarPointerByName>(x);
    b.add<VmOpCallUserFunction>(&set, 1);
    // Drops the function's result, which is not used. Without it the value would stay under the
    // operands that follow.
    b.add<VmOpEspFree>();
    b.local(a, 1);
    b.add<VmOpEspAlloc>();
    // The same call with a reference to a frame slot instead of a named variable. The function
    // must not notice the difference.
    b.add<VmOpReadLocalMemvarPointerByOffset>(1);
    b.add<VmOpCallUserFunction>(&set, 1);
    b.add<VmOpEspFree>();
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpReadLocalMemvarByOffset>(1);
    b.add<VmOpBinaryAdd>();
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "C:changedchanged");
    expect_clean();
}

TEST_F(Variables, ReferenceToAnUndefinedNameCreatesAPrivate) {
    // This form creates x as a private with the value .F. when it is undefined. The plain form,
    // used in the second program, raises 12, which also shows that the x created in the first did
    // not outlive it.
    b.add<VmOpReadMemvarPointerByNameOrCreate>(x);
    b.add<VmOpEspFree>();
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "L:.F.");
    b.add<VmOpReadMemvarPointerByName>(x);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(error_of_run(b.build()), 12);
    expect_clean();
}

TEST_F(Variables, StoreFillsArraysAndAssignsThroughReferences) {
    local_array(3);
    // STORE takes the reference off the stack and leaves the value, so one 7 serves two targets.
    // The array is filled, not replaced: element 3 can still be read afterwards and gives 7, and
    // with x = 7 the sum is 14.
    b.add<VmOpReadConstInteger>(7);
    b.add<VmOpReadLocalMemvarPointerByOffset>(1);
    b.add<VmOpStore>();  // value stays on top
    b.add<VmOpReadMemvarPointerByNameOrCreate>(x);
    b.add<VmOpStore>();
    // The value that STORE left on top is no longer needed.
    b.add<VmOpEspFree>();
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(3);
    b.add<VmOpReadLocalMemvarArrayItemByOffset>(1, 1);
    b.add<VmOpReadMemvarByName>(x);
    b.add<VmOpBinaryAdd>();
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:14");
    expect_clean();
}

TEST_F(Variables, ElementsByNameAndSlotWithTheirErrors) {
    struct Case {
        char const* name;
        int64_t index;
        int error;
    };
    // Subscripts start at 1, so with three elements both 0 and 4 are out of range. In these two
    // cases the write already raises 1234 and the read is not reached.
    for (Case c : {Case{"in_range", 2, 0}, Case{"past_end", 4, 1234}, Case{"zero", 0, 1234}}) {
        local_array(3);
        // For a write the value is pushed first and the subscripts after it. The second number of
        // the operation tells how many subscripts there are.
        b.add<VmOpReadConstInteger>(9);
        b.add<VmOpReadConstInteger>(c.index);
        b.add<VmOpWriteLocalMemvarArrayItemByOffset>(1, 1);
        b.add<VmOpEspAlloc>();
        b.add<VmOpReadConstInteger>(c.index);
        b.add<VmOpReadLocalMemvarArrayItemByOffset>(1, 1);
        b.add<VmOpReturnValue>();
        if (c.error == 0) EXPECT_EQ(run(b.build()), "I:9") << c.name;
        else EXPECT_EQ(error_of_run(b.build()), c.error) << c.name;
    }
    // By name: a private array; subscripts on a character value are 232.
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(2);
    b.add<VmOpCallNative>(&array_native, 1);
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpReadConstString>(str("v"));
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpWriteMemvarArrayItemByName>(x, 1);
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpReadMemvarArrayItemByName>(x, 1);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "C:v");
    // x now holds a string. A subscript on an existing variable that is not an array gives 232,
    // while the undefined name in the last program gives 12.
    b.add<VmOpReadConstString>(str("text"));
    b.add<VmOpWriteMemarByName>(x);
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpReadMemvarArrayItemByName>(x, 1);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(error_of_run(b.build()), 232);
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadConstInteger>(1);
    b.add<VmOpReadMemvarArrayItemByName>(a, 1);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(error_of_run(b.build()), 12);
    expect_clean();
}

TEST_F(Variables, TwoSubscriptsAddressRowAndColumn) {
    b.local(a, 1);
    b.add<VmOpEspAlloc>();
    // Two rows of three columns. The function takes no argument, so the empty slot is enough for
    // the call.
    b.add<VmOpCallNative>(
        [](VmStack* s, size_t, Variant* r) { r->dimension(s, 2, 3); }, 0);
    b.add<VmOpWriteMemvarByOffset>(1);
    b.add<VmOpReadConstString>(str("r2c3"));
    b.add<VmOpReadConstInteger>(2);
    b.add<VmOpReadConstInteger>(3);
    b.add<VmOpWriteLocalMemvarArrayItemByOffset>(1, 2);
    b.add<VmOpEspAlloc>();
    // Elements are numbered row by row: (2 - 1) * 3 + 3 is 6, the element just written as row 2,
    // column 3.
    b.add<VmOpReadConstInteger>(6);  // the same element by its number
    b.add<VmOpReadLocalMemvarArrayItemByOffset>(1, 1);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "C:r2c3");
    expect_clean();
}

// ---- late calls ----

void twice_native(VmStack* stack, size_t, Variant* result) {
    // Reads its argument as an integer without checking it. The late call has converted or refused
    // it by then, according to twice_params.
    result->set_integer(2 * static_cast<int64_t>(*Param(stack, 1)));
}

// The kind 5 is integer, as the conversion table further down shows. The array has to outlive the
// call, since the resolver hands it out.
late_call_param_st const twice_params[] = {{5, false}};
// Set by a test that wants USERFN to resolve, and cleared when the fixture is destroyed. It does
// not own the function.
UserFunction* late_user_function = nullptr;

// Names arrive in upper case however the program spelled them, so the comparisons are with
// upper-case text. Returning false means that the name is unknown, which the caller turns into
// error 1.
bool test_resolver(VmStack*, String const& name, late_call_target_st* out) {
    std::string n = name.u8str();
    if (n == "TWICE") {
        out->handler = &twice_native;
        out->params = twice_params;
        out->param_count = 1;
        out->required = 1;
        return true;
    }
    if (n == "USERFN" && late_user_function != nullptr) {
        out->function = late_user_function;
        return true;
    }
    return false;
}

struct TestResolver final : LateCallResolver {
    bool resolve(VmStack* stack, String const& name, late_call_target_st* out) override {
        return test_resolver(stack, name, out);
    }
};

struct LateCalls : Variables {
    // The old resolver is saved in the initializer list, before the body replaces it.
    LateCalls() : saved(runtime.vm->late_calls) { runtime.vm->late_calls = &resolver; }
    ~LateCalls() override {
        // Restored before the member `resolver` is destroyed, so the VM is not left with a pointer
        // to it. The function pointer is cleared so that a later test does not see this one's
        // function.
        runtime.vm->late_calls = saved;
        late_user_function = nullptr;
    }
    TestResolver resolver;
    LateCallResolver* saved;
    // `args` has to push exactly `argc` values. The two are separate so that a test can choose a
    // number the function does not accept.
    void call_twice(std::function<void(ProgramBuilder&)> args, uint64_t argc) {
        b.add<VmOpEspAlloc>();
        args(b);
        b.add<VmOpCallByName>(sym("twice"), argc);
        b.add<VmOpReturnValue>();
    }
};

TEST_F(LateCalls, ArgumentsAreConvertedToTheDeclaredKinds) {
    // 2.9 is cut to 2 before the function runs, so the answer is 4. Doubling first and converting
    // afterwards would give 5.
    call_twice([](ProgramBuilder& b) { b.add<VmOpReadConstNumeric>(numeric_type_st{2.9, 1}); }, 1);
    EXPECT_EQ(run(b.build()), "I:4");
    call_twice([](ProgramBuilder& b) { b.add<VmOpReadConstString>(str("a")); }, 1);
    EXPECT_EQ(error_of_run(b.build()), 11);
    call_twice([](ProgramBuilder& b) {
        b.add<VmOpReadConstInteger>(1);
        b.add<VmOpReadConstInteger>(2);
    }, 2);
    // Too many arguments raise 94. Too few raise 11, the same number as an argument of the wrong
    // type.
    EXPECT_EQ(error_of_run(b.build()), 94);
    call_twice([](ProgramBuilder&) {}, 0);
    EXPECT_EQ(error_of_run(b.build()), 11);
    expect_clean();
}

TEST_F(LateCalls, UnknownNamesRaise1AndUserFunctionsRun) {
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallByName>(sym("nosuch"), 0);
    b.add<VmOpReturnValue>();
    RuntimeError caught;
    try {
        run(b.build());
    } catch (RuntimeError const& e) {
        caught = e;
    }
    EXPECT_EQ(caught.number, 1);
    // The message shows the name in upper case, though the program used "nosuch".
    EXPECT_EQ(caught.message.u8str(), "File 'NOSUCH' does not exist.");

    b.add<VmOpReadConstInteger>(11);
    b.add<VmOpReturnValue>();
    UserFunction f(b.build("userfn"));
    late_user_function = &f;
    // An unresolved call left in a program runs as a late call by its name.
    b.add<VmOpEspAlloc>();
    b.add<VmOpUnresolvedCall>(str("UserFn"), 0);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "I:11");
    expect_clean();
}

// Needs no VM: the conversion works on a Variant alone, so this is a plain test without the
// fixture.
TEST(ConvertNativeArgument, Table) {
    struct Case {
        char const* name;
        Variant value;
        // The number of a declared kind. Adding 16 allows null as well: 5 refuses a null, and 5 +
        // 16 lets it pass unchanged.
        int32_t kind;
        char const* want;  // or null with error
        int error;
    };
    auto integer = [](int64_t v) { Variant x; x.set_integer(v); return x; };
    auto numeric = [](double v) { Variant x; x.set_float(v, 2); return x; };
    // `count` is in ten-thousandths and is spread over three words, the first being -1 or 0 for
    // the sign. So money(-25000) is -2.5.
    auto money = [](int64_t count) {
        Variant x;
        x.set(money_type_st{count < 0 ? -1 : 0, static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32),
                            static_cast<uint32_t>(count)});
        return x;
    };
    Variant null_value;
    null_value.set_null();
    Variant date;
    date.set(date_st{2460000});
    Variant datetime;
    datetime.set(datetime_st{2460000, 3600000});
    Variant text;
    text.set(str("a"));
    // Conversions cut toward zero and do not round: 2.9 gives 2, -2.9 gives -2, -2.5000 gives -2,
    // and 1.23456 gives 1.2345 where rounding would give 1.2346. An integer too large to be
    // counted in ten-thousandths raises 1988. A date becomes midnight of its day, and a datetime
    // loses its time. A logical does not take an integer.
    Case cases[] = {
        {"numeric_to_integer", numeric(2.9), 5, "I:2", 0},
        {"negative_numeric_to_integer", numeric(-2.9), 5, "I:-2", 0},
        {"integer_to_numeric", integer(3), 6, "N:3", 0},
        {"integer_to_money", integer(3), 7, "Y:3.0000", 0},
        {"integer_too_large_for_money", integer(INT64_MAX / 1000), 7, nullptr, 1988},
        {"numeric_to_money", numeric(1.23456), 7, "Y:1.2345", 0},
        {"money_to_integer", money(-25000), 5, "I:-2", 0},
        {"money_to_numeric", money(25000), 6, "N:2.5", 0},
        {"date_to_datetime", date, 9, "T:2023-02-24 00:00:00", 0},
        {"datetime_to_date", datetime, 8, "D:2023-02-24", 0},
        {"character_to_integer", text, 5, nullptr, 11},
        {"any_takes_character", text, 0, "C:a", 0},
        {"null_kind_takes_null", null_value, 4, "X", 0},
        {"null_flag_takes_null", null_value, 5 + 16, "X", 0},
        {"integer_refuses_null", null_value, 5, nullptr, 11},
        {"logical_refuses_integer", integer(1), 1, nullptr, 11},
    };
    // By reference, because the conversion changes the value in place and the changed value is
    // what gets checked.
    for (Case& c : cases) {
        int error = 0;
        try {
            convert_native_argument(&c.value, c.kind);
        } catch (RuntimeError const& e) {
            error = e.number;
        }
        if (c.want != nullptr) {
            EXPECT_EQ(error, 0) << c.name;
            EXPECT_EQ(show(c.value), c.want) << c.name;
        } else {
            EXPECT_EQ(error, c.error) << c.name;
        }
        // Released after an error too, since a refused value still holds what it held.
        c.value.release(nullptr);
    }
}

// ---- macro statements ----

// The statement compiler stands in for the build front door: "return N"
// returns N, "again" runs the same text once more (nested), anything else
// is a statement that completes.
Program* fake_compiler(VmStack*, String const& text, document_location_st const*) {
    ProgramBuilder b;
    std::string t = text.u8str();
    // True only when the text starts with "return ". Those are seven characters, so the number
    // begins at position 7.
    if (t.rfind("return ", 0) == 0) {
        b.add<VmOpReadConstInteger>(std::stoll(t.substr(7)));
        b.add<VmOpReturnValue>();
    } else if (t == "again") {
        b.add<VmOpReadConstString>(str("again"));
        b.add<VmOpRunStatementText>();
        b.add<VmOpReturn>();
    } else {
        b.add<VmOpReturn>();
    }
    return b.build();
}

// Only macro statements reach the compiler in these tests.
struct FakeCompiler final : CompilerHost {
    Program* compile_statement_text(VmStack* stack, String const& text,
                                    document_location_st const* location) override {
        return fake_compiler(stack, text, location);
    }
    Program* compile_expression(VmStack*, String const&) override {
        // Marks the test as failed but lets it go on. FAIL() cannot be used here, as it returns
        // without a value.
        ADD_FAILURE() << "compile_expression";
        return nullptr;
    }
    Program* compile_operand_expression(VmStack*, String const&) override {
        ADD_FAILURE() << "compile_operand_expression";
        return nullptr;
    }
    ModuleDomain* load_program_file(String const&, VmStack*) override {
        ADD_FAILURE() << "load_program_file";
        return nullptr;
    }
};

struct Macros : Variables {
    // Swaps the VM's compiler for the fake one and puts the old one back in the destructor, in the
    // same order as LateCalls does.
    Macros() : saved(runtime.vm->compiler) { runtime.vm->compiler = &compiler; }
    ~Macros() override { runtime.vm->compiler = saved; }
    FakeCompiler compiler;
    CompilerHost* saved;
    Program* macro(char const* text) {
        b.add<VmOpReadConstString>(str(text));
        // Gives the operation added next its source location. Without one, running statement text
        // raises 1206, as a test below shows.
        b.at(3, 5);
        b.add<VmOpRunStatementText>();
        // Reached only when the text completes without returning. So I:1 means that the enclosing
        // program went on, and another value means that the text returned for it.
        b.add<VmOpReadConstInteger>(1);
        b.add<VmOpReturnValue>();
        return b.build("m");
    }
};

TEST_F(Macros, ReturnInsideTheTextReturnsFromTheEnclosingProgram) {
    EXPECT_EQ(run(macro("return 5")), "I:5");
    EXPECT_EQ(run(macro("x = 1")), "I:1");
    expect_clean();
}

TEST_F(Macros, NestingIsBoundedAndBadInputsRaise) {
    // The text runs itself again without end, so it must be stopped with 103. The depth counter
    // has to be back at 0 afterwards, or later macro statements would start with less room.
    EXPECT_EQ(error_of_run(macro("again")), 103);
    EXPECT_EQ(stack.statement_text_depth, 0u);
    // Not character: 107.
    b.add<VmOpReadConstInteger>(1);
    // A location is given here so that the operand's type is the one thing wrong.
    b.at(1, 1);
    b.add<VmOpRunStatementText>();
    b.add<VmOpReturn>();
    EXPECT_EQ(error_of_run(b.build()), 107);
    // No location for the operation: 1206.
    b.add<VmOpReadConstString>(str("x = 1"));
    b.add<VmOpRunStatementText>();
    b.add<VmOpReturn>();
    EXPECT_EQ(error_of_run(b.build()), 1206);
    expect_clean();
}

// ---- members ----

TEST_F(Variables, MemberOperationsOnANonObjectRaise1924) {
    uint32_t tag = sym("tag");
    auto member_case = [&](uint8_t opcode) {
        // Writing is built apart from the others: it has no result, so no empty slot goes first
        // and the program ends in a plain return. The object lies under the value.
        if (opcode == OP_WRITE_PROPERTY) {
            b.add<VmOpReadConstInteger>(1);  // not an object
            b.add<VmOpReadConstString>(str("v"));
            b.add<VmOpWriteProperty>(tag, 1);
            b.add<VmOpReturn>();
            return b.build();
        }
        b.add<VmOpEspAlloc>();
        b.add<VmOpReadConstString>(str("no object"));
        switch (opcode) {
        case OP_CALL_METHOD: b.add<VmOpCallMethod>(tag, 0); break;
        case OP_CALL_METHOD_POINTER: b.add<VmOpCallMethodPointer>(tag, 0); break;
        case OP_READ_PROPERTY: b.add<VmOpReadProperty>(tag, 0); break;
        default: b.add<VmOpReadPropertyPointer>(tag, 0); break;
        }
        b.add<VmOpReturnValue>();
        return b.build();
    };
    for (uint8_t opcode : {OP_CALL_METHOD, OP_CALL_METHOD_POINTER, OP_READ_PROPERTY,
                           OP_READ_PROPERTY_POINTER, OP_WRITE_PROPERTY})
        EXPECT_EQ(error_of_run(member_case(opcode)), 1924) << int(opcode);
    expect_clean();
}

void new_custom(VmStack* stack, size_t, Variant* result) {
    // `o` holds the object until the result has been set from it.
    object_ptr<Object> o = CreateObject(stack, String("custom"), nullptr, 0);
    result->set(o.get());
}

TEST_F(Variables, PropertiesOfAnObjectAreWrittenAndRead) {
    uint32_t tag = sym("tag");
    b.local(a, 1);
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallNative>(&new_custom, 0);
    b.add<VmOpWriteMemvarByOffset>(1);
    // The object is read from the slot twice, once for the write and once for the read, and both
    // have to reach the same object for the tag to come back.
    b.add<VmOpReadLocalMemvarByOffset>(1);
    b.add<VmOpReadConstString>(str("tagged"));
    b.add<VmOpWriteProperty>(tag, 1);
    b.add<VmOpEspAlloc>();
    b.add<VmOpReadLocalMemvarByOffset>(1);
    b.add<VmOpReadProperty>(tag, 0);
    b.add<VmOpReturnValue>();
    EXPECT_EQ(run(b.build()), "C:tagged");
    expect_clean();
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// An object whose members all answer 7, never a reference.
class PlainObject : public Object {
public:
    PlainObject() : Object(nullptr) {}
    void virtual_call(VmStack*, unsigned, size_t argc, Variant* result) override {
        // Adds the number of arguments, so the answer also shows that the count arrived: one
        // argument gives 8. The two accesses below do not use theirs.
        result->set_integer(static_cast<int64_t>(7 + argc));
    }
    void virtual_access(VmStack*, unsigned, size_t, Variant* result) override {
        result->set_integer(7);
    }
    // Asked for a reference, this object still answers with a plain value. The two pointer
    // operations have to notice that.
    void virtual_access_ref(VmStack*, unsigned, size_t, Variant* result) override {
        result->set_integer(7);
    }
};

// The new object is handed straight to the result, and this function keeps no pointer to it.
void new_plain(VmStack*, size_t, Variant* result) { result->set_new_object(new PlainObject); }

struct Members : VmFixture {
    Program* member(uint8_t opcode) {
        uint32_t m = sym("m");
        // Two empty slots: the lower one is for the member operation's result, the upper one for
        // the native call, whose object then serves as the operand. The string is the member's one
        // argument.
        b.add<VmOpEspAlloc>();
        b.add<VmOpEspAlloc>();
        b.add<VmOpCallNative>(&new_plain, 0);
        b.add<VmOpReadConstString>(str("argument"));
        switch (opcode) {
        case OP_CALL_METHOD: b.add<VmOpCallMethod>(m, 1); break;
        case OP_CALL_METHOD_POINTER: b.add<VmOpCallMethodPointer>(m, 1); break;
        case OP_READ_PROPERTY: b.add<VmOpReadProperty>(m, 1); break;
        default: b.add<VmOpReadPropertyPointer>(m, 1); break;
        }
        b.add<VmOpReturnValue>();
        return b.build();
    }
};

TEST_F(Members, ValuesComeBackAndReferenceOperationsRefusePlainValues) {
    EXPECT_EQ(run(member(OP_CALL_METHOD)), "I:8");
    EXPECT_EQ(run(member(OP_READ_PROPERTY)), "I:7");
    // The two pointer operations refuse the plain 7 with different numbers, 9004 for a method and
    // 9014 for a property. The object and its argument have to be released after these errors too.
    EXPECT_EQ(error_of_run(member(OP_CALL_METHOD_POINTER)), 9004);
    EXPECT_EQ(error_of_run(member(OP_READ_PROPERTY_POINTER)), 9014);
    expect_clean();
}

}  // namespace
}  // namespace tarvokit::test
