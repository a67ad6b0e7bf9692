// The real evaluator behind #IF and #INCLUDE, Operand::val, and compile-time
// evaluation on several stacks while the runtime's screen prints.
#include <atomic>
#include <fstream>
#include <thread>

#include "codegen/expression_evaluator.h"
#include "codegen_harness.h"
#include "frontend/parse_events.h"
#include "frontend/statement.h"
#include "frontend/tokenizer.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "vm/objects/object.h"
#include "tarvokit/object.h"
#include "vm/module.h"

namespace tarvokit::test {
namespace {

struct Preprocess : CodegenFixture {
    struct Seen {
        int statements = 0;
    };
    // The callback receives ownership of each parsed statement, so it counts and deletes it. Other
    // events are ignored.
    static void on_event(void* user, ParseEvent event, parse_event_st const& value,
                         document_location_st const&) {
        if (event != EVENT_STATEMENT) return;
        ++static_cast<Seen*>(user)->statements;
        delete value.statement;
    }
    // Preprocesses `text` through a BuildInput's preprocessor: the number of
    // statements parsed; the diagnostics stay in `input`.
    int statements(char const* text, BuildInput& input,
                   std::filesystem::path const& path = {}) {
        std::string source = text;
        std::vector<token_st> tokens;
        tokenize(source.data(), source.data() + source.size(), Charset::utf8, &tokens);
        Seen seen;
        // The path is the file the text pretends to come from; IncludeNamesAreEvaluated relies on
        // it to find a header in the same directory.
        input.preprocessor.path = path;
        input.preprocessor.callback = on_event;
        // This pointer refers to a local and is valid only during the parse_tokens call below.
        // Parsing again with the same input must go through this helper, which sets it anew.
        input.preprocessor.user = &seen;
        input.preprocessor.parse_tokens(tokens);
        return seen.statements;
    }
};

TEST_F(Preprocess, ConditionsAreEvaluated) {
    // The branches hold different numbers of statements, so the count shows which one was taken:
    // "a" $ "abc" is true and gives 1, "q" $ "abc" is false and gives the 2 of the #ELSE. In the
    // last two rows the condition is a number (107) or fails to compile (10); the block is then
    // skipped and the error becomes a diagnostic.
    struct Case {
        char const* text;
        int statements;
        int diagnostic;  // code of the first kind-0 diagnostic, 0 for none
    } const cases[] = {
        {"#IF 1 + 1 = 2\nx = 1\n#ENDIF\n", 1, 0},
        {"#IF 1 + 1 = 3\nx = 1\n#ENDIF\n", 0, 0},
        {"#IF \"a\" $ \"abc\"\nx = 1\n#ELSE\ny = 1\nz = 1\n#ENDIF\n", 1, 0},
        {"#IF \"q\" $ \"abc\"\nx = 1\n#ELSE\ny = 1\nz = 1\n#ENDIF\n", 2, 0},
        {"#IF 1\nx = 1\n#ENDIF\n", 0, 107},
        {"#IF \"a\" * 2\nx = 1\n#ENDIF\n", 0, 10},
    };
    for (Case const& c : cases) {
        BuildInput input(stack);
        EXPECT_EQ(statements(c.text, input), c.statements) << c.text;
        int code = 0;
        for (auto const& d : input.preprocessor.diagnostics)
            if (d.kind == 0) {
                code = d.code;
                break;
            }
        EXPECT_EQ(code, c.diagnostic) << c.text;
    }
    // Evaluating conditions must not print to the runtime's screen.
    EXPECT_EQ(screen.out, "");
}

TEST_F(Preprocess, AnUnknownFunctionGivesItsCallsError) {
    // The error the call raises when it runs, compared with the diagnostic.
    int expected = 0;
    try {
        bool b;
        evaluate_expression_bool(stack, str("nosuch()"), &b);
    } catch (RuntimeError const& e) {
        expected = e.number;
    }
    // If the evaluator had not thrown, expected would still be 0 and the comparison below would
    // prove nothing.
    ASSERT_NE(expected, 0);
    BuildInput input(stack);
    EXPECT_EQ(statements("#IF nosuch()\nx = 1\n#ENDIF\n", input), 0);
    ASSERT_FALSE(input.preprocessor.diagnostics.empty());
    EXPECT_EQ(input.preprocessor.diagnostics.front().kind, 0);
    EXPECT_EQ(input.preprocessor.diagnostics.front().code, expected);
}

TEST_F(Preprocess, IncludeNamesAreEvaluated) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the header is fully written
    // before the preprocessor opens it.
    std::ofstream(dir.path() / "defs.h") << "#DEFINE TWO 2\n";
    BuildInput input(stack);
    // The name expression yields defs.h, looked up beside main.prg, which itself is never created.
    // TWO then becomes 2, the condition holds, and both x = 1 and y = 1 are counted.
    EXPECT_EQ(statements("#INCLUDE \"de\" + \"fs.h\"\n#IF TWO = 2\nx = 1\n#ENDIF\ny = 1\n",
                         input, dir.path() / "main.prg"),
              2);
    EXPECT_TRUE(input.preprocessor.diagnostics.empty());
}

TEST_F(Preprocess, EvaluatorsRefuseTheWrongType) {
    bool b = false;
    String s;
    try {
        evaluate_expression_bool(stack, str("\"a\""), &b);
        // Reached only when no error was raised, so a silent conversion fails the test instead of
        // passing unnoticed.
        ADD_FAILURE();
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 107);
    }
    try {
        evaluate_expression_string(stack, str("1"), &s);
        ADD_FAILURE();
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 107);
    }
    // The same stack is used again after two errors, so this also checks that a failed evaluation
    // leaves it usable.
    evaluate_expression_string(stack, str("\"a\" + \"b\""), &s);
    EXPECT_EQ(s.u8str(), "ab");
    // AT gives the position 2 counted from 1, which also shows that built-in functions can be
    // called from these expressions.
    evaluate_expression_bool(stack, str("AT(\"b\", \"abc\") = 2"), &b);
    EXPECT_TRUE(b);
}

using OperandValue = CodegenFixture;

TEST_F(OperandValue, RunsOnTheCallersFrameAndRaisesCompileErrors) {
    BuildInput input(stack);
    std::unique_ptr<Operand> sum(input.parse_expression(str("1 + 2")));
    Variant r;
    sum->val(stack, &r);
    EXPECT_EQ(show(r), "I:3");
    r.release(stack);

    // Parsing does not throw for the impossible subtraction; the operand keeps the error, and val
    // raises it as 107.
    std::unique_ptr<Operand> bad(input.parse_expression(str("\"a\" - 2")));
    try {
        bad->val(stack, &r);
        ADD_FAILURE() << "a failed fold ran";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 107);
    }
    // IIF lacks its third argument. This too surfaces only when val is called, with error 11.
    std::unique_ptr<Operand> iif(input.parse_expression(str("IIF(.T., 1)")));
    try {
        iif->val(stack, &r);
        ADD_FAILURE() << "a program with errors ran";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 11);
    }

    // Inside a frame the operand sees the frame's variables: a native call
    // reads the running frame's private through Operand::val.
    static Operand const* pending;
    pending = input.parse_expression(str("x + 1"));
    // Ownership lies here; the static pointer merely lends the operand to the hook, which as a
    // plain function cannot capture locals.
    std::unique_ptr<Operand const> owned(pending);
    struct Hook {
        static void run(VmStack* s, uint64_t, Variant* out) { pending->val(s, out); }
    };
    // The outer program declares the private x, stores 41 in it and calls the hook without
    // arguments. The hook evaluates x + 1 while this frame is still running, finds x by name and
    // leaves 42 as the call's result.
    ProgramBuilder b;
    b.add<VmOpDefPrivateSymbol>(sym("x"));
    b.add<VmOpReadConstInteger>(41);
    b.add<VmOpWriteMemarByName>(sym("x"));
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallNative>(Hook::run, 0);
    b.add<VmOpReturnValue>();
    std::unique_ptr<Program> outer(b.build());
    execute_program(stack, 0, false, outer.get(), &r);
    EXPECT_EQ(show(r), "I:42");
    r.release(stack);
}

// Two threads fold constants on their own stacks while a third prints
// through the runtime's screen: all its output arrives and no stack keeps
// a screen installed.
TEST_F(OperandValue, FoldingOnTwoStacksLeavesTheSharedScreenAlone) {
    constexpr int rounds = 200;
    // Both compiling threads count into this, so it must be atomic; it is checked once they have
    // been joined.
    std::atomic<int> failures{0};
    auto compile_many = [&] {
        // Each thread needs a stack of its own, while the VM and its built-in library are shared
        // between them.
        VmStack own(rt->vm, 4096, 256);
        for (int i = 0; i < rounds; ++i) {
            BuildInput input(&own);
            input.import_library(rt->vm->builtin_library);
            Program const* p = nullptr;
            try {
                input.build_expression(str("(\"ab\" + \"cd\") + \"e\""), &p);
            } catch (...) {
                ++failures;
                // After an error p points to no program, so the checks and the delete below must
                // be skipped.
                continue;
            }
            // A complete fold leaves one string constant and the return, hence 2 operations. A
            // larger count means that a concatenation was left for run time.
            if (p->count != 2) ++failures;
            delete p;
            BuildInput failing(&own);
            try {
                failing.build_expression(str("\"a\" - 2"), &p);
                // The build is expected to throw, which skips this line and the delete; the empty
                // handler is the successful outcome.
                ++failures;
                delete p;
            } catch (RuntimeError const&) {
            }
        }
        // A screen installed during folding must be removed again, on the failing path as well as
        // the successful one.
        if (own.screen_override != nullptr) ++failures;
    };
    std::thread a(compile_many), b(compile_many);
    std::thread printer([&] {
        for (int i = 0; i < rounds; ++i) stack->screen()->out(str("x"));
    });
    a.join();
    b.join();
    printer.join();
    // The screen is flushed only after the joins, when no thread prints any longer, and before the
    // captured text is compared.
    rt->services->screen->flush();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(screen.out, std::string(rounds, 'x'));
    EXPECT_EQ(stack->screen_override, nullptr);
    EXPECT_EQ(rt->services->screen, static_cast<Screen*>(&screen));
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

// A native call handler that leaves a new Operand object as its result, so that a hand-built
// program can store it in a variable.
void make_operand(VmStack* stack, uint64_t, Variant* result) {
    object_ptr<Object> o = CreateObject(stack, String("Operand"), nullptr, 0);
    result->set(o.get());
}

using OperandClass = CodegenFixture;

// The Operand class compiles its Expression through the expression door and
// evaluate() runs it on the caller's frame.
TEST_F(OperandClass, ExpressionCompilesAndEvaluateSeesTheCallersVariables) {
    BuildInput input(stack);
    std::unique_ptr<Program const> inner(build("o.evaluate()", input));
    // The program passes from the unique_ptr to the function. The function must outlive each run,
    // because the outer programs hold its address.
    UserFunction fn(const_cast<Program*>(inner.release()));
    // Runs one expression text through an Operand object and returns the shown value, or "error N"
    // if one is raised. The outer program creates o, assigns the expression, and only then
    // declares x = 41 and calls the function. The value of x must therefore be looked up when
    // evaluate() runs, from a frame below the function's own.
    auto run = [&](char const* expression) {
        ProgramBuilder b;
        b.add<VmOpDefPrivateSymbol>(sym("o"));
        b.add<VmOpEspAlloc>();
        b.add<VmOpCallNative>(make_operand, 0);
        b.add<VmOpWriteMemarByName>(sym("o"));
        b.add<VmOpReadMemvarByName>(sym("o"));
        b.add<VmOpReadConstString>(str(expression));
        b.add<VmOpWriteProperty>(sym("expression"), 1);
        b.add<VmOpDefPrivateSymbol>(sym("x"));
        b.add<VmOpReadConstInteger>(41);
        b.add<VmOpWriteMemarByName>(sym("x"));
        b.add<VmOpEspAlloc>();
        b.add<VmOpCallUserFunction>(&fn, 0);
        b.add<VmOpReturnValue>();
        std::unique_ptr<Program> outer(b.build());
        Variant r;
        std::string shown;
        try {
            execute_program(stack, 0, false, outer.get(), &r);
            shown = show(r);
        } catch (RuntimeError const& e) {
            shown = "error " + std::to_string(e.number);
        }
        // Placed behind the handler so that the result is released on both paths.
        r.release(stack);
        return shown;
    };
    EXPECT_EQ(run("x + 1"), "I:42");
    EXPECT_EQ(run("\"a\" + \"b\""), "C:ab");
    EXPECT_EQ(run("1 +"), "error 10");
    // The failed fold is reported as 10 here, whereas Operand::val raises 107 for the same text.
    EXPECT_EQ(run("\"a\" - 2"), "error 10");
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

using Doors = CodegenFixture;

// An operand cut from the front of a token range: with the partial flag the
// tokens that cannot continue it are left; without it they are an error.
TEST_F(Doors, OperandsCutFromTokenRanges) {
    std::string text = "x + 1 y z";
    std::vector<token_st> tokens;
    tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
    token_st* end = tokens.data() + tokens.size();
    while (end > tokens.data() && end[-1].kind == 0) --end;  // drop an end marker, if any

    BuildInput input(stack);
    token_st* begin = tokens.data();
    Operand const* operand = nullptr;
    Program const* program = nullptr;
    // The call moves begin past the tokens it used and hands over both the operand and its
    // program, which the caller must delete.
    input.build_operand(begin, end, true, &operand, &program);
    std::unique_ptr<Operand const> owned(operand);
    std::unique_ptr<Program const> owned_program(program);
    // An operand is one term: the parse stops before the operator.
    EXPECT_EQ(operand->kind, OPERAND_VARIABLE);
    ASSERT_NE(begin, end);
    // Columns count from 0 here: x is at 0 and the operator, the first token left over, is at 2.
    EXPECT_EQ(begin->location.start.column, 2);
    EXPECT_EQ(layout_of(program), "READ_BY_NAME RETURN_VALUE");

    BuildInput strict(stack);
    token_st* again = tokens.data();
    try {
        // The delete matters only if the parse wrongly succeeds, since the operand would then
        // belong to the caller.
        delete strict.parse_operand(again, end, false);
        ADD_FAILURE() << "trailing tokens were accepted";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 10);
    }
    // A refused parse leaves the caller's position where it was, so the range can still be read
    // from its start.
    EXPECT_EQ(again, tokens.data());
}

// compile_expression binds calls of the running module's functions
// directly and builds with the built-in library.
TEST_F(Doors, CompileExpressionTakesTheFramesModule) {
    Module module(str("/app/main.prg"));
    ProgramBuilder fb;
    fb.add<VmOpReadConstInteger>(9);
    fb.add<VmOpReturnValue>();
    module.functions[sym("nine")] = new UserFunction(fb.build());

    static Program const* compiled;
    // The static outlives a single run of the test, so it is cleared to keep the null check below
    // meaningful when the test is repeated.
    compiled = nullptr;
    struct Hook {
        static void run(VmStack* s, uint64_t, Variant* out) {
            // The native call runs in the outer program's frame, and the module is taken from
            // there. With nine() giving 9 and AT giving 2, the result is 11.
            compile_expression(s, String("nine() + AT(\"b\", \"ab\")"), &compiled);
            execute_program(s, 0, false, compiled, out);
        }
    };
    ProgramBuilder b;
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallNative>(Hook::run, 0);
    b.add<VmOpReturnValue>();
    std::unique_ptr<Program> outer(b.build());
    // The module must be set before execution, since this is how compile_expression gets to know
    // the function nine.
    outer->module = &module;
    Variant r;
    execute_program(stack, 0, false, outer.get(), &r);
    std::unique_ptr<Program const> owned(compiled);
    EXPECT_EQ(show(r), "I:11");
    r.release(stack);
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->module, &module);
    // Index 0 is the ESP_ALLOC that opens the call, and nine() takes no arguments, so the call
    // itself is at index 1. Its opcode shows that it was bound directly and not left as a
    // CALL_BY_NAME.
    EXPECT_EQ(compiled->code[1]->opcode, OP_CALL_USER_FUNCTION);
}

}  // namespace
}  // namespace tarvokit::test
