// Console output, text merge and dialogs, called through the built-in
// library's rows with hand-pushed arguments and a screen that records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/builtin_rows.h"
#include "tarvokit/screen.h"
#include "vm/interpreter.h"
#include "vm/vm_harness.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Takes the place of the console: the runtime writes to it and the tests read back what arrived.
// Output is appended as UTF-8, so a test clears `out` when it wants only the next text. Dialogs go
// to the base class until a test sets `answer` or `edits`.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    void flush() override { ++flushes; }
    void clear() override { ++clears; }
    int msgbox(String const& t, String const& x, int b, int d, int r) override {
        // The request is recorded before the answer is chosen, so a test can check the mapped
        // buttons even when the base screen answers.
        title = t.u8str();
        text = x.u8str();
        buttons = b;
        default_button = d;
        return answer >= 0 ? answer : Screen::msgbox(t, x, b, d, r);
    }
    void modify_command(VmStack* stack, String const& name) override {
        if (!edits) return Screen::modify_command(stack, name);
        edited = name.u8str();
    }
    std::string out, err, title, text, edited;
    bool edits = false;  // false: the base screen refuses MODIFY COMMAND
    // Buttons start at -1 because 0 is a real value here: a box whose default button does not
    // exist passes 0.
    int flushes = 0, clears = 0, buttons = -1, default_button = -1;
    int answer = -1;  // -1: the base screen answers (the default button)
};

// Members are initialised in declaration order, so the screen exists before the runtime gets its
// address, and the runtime before its main stack is fetched. The destructor body runs before
// members are destroyed, which keeps the screen alive through the shutdown.
struct Console : ::testing::Test {
    Console() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~Console() override {
        rt->shutdown();
        delete rt;
    }

    // Runs a statement row; the error number it raised, 0 for none.
    int statement(char const* name, std::vector<Arg> const& args, std::string* message = nullptr) {
        return call_statement_row(rt, stack, name, args, message);
    }
    std::string function(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    std::string variable(char const* name) {
        Memvar* m = nullptr;
        if (!stack->get_memvar(rt->vm->symbols.symbolize(name), &m))
            return "<none>";
        return show(m->value);
    }

    RecordingScreen screen;
    Runtime* rt;
    VmStack* stack;
};

}  // namespace

TEST_F(Console, PrintStatementsWriteValuesUnderOneLock) {
    EXPECT_EQ(statement("echo_linefeed", {}), 0);
    EXPECT_EQ(screen.out, "\n");
    screen.out.clear();
    EXPECT_EQ(statement("echo", {}), 0);
    EXPECT_EQ(screen.out, "");

    // Earlier statements have flushed too, so the count is compared with its value just before the
    // call. Three values and their separators must add only one.
    int flushes = screen.flushes;
    EXPECT_EQ(statement("echo", {I(1), C("a"), N(2.5)}), 0);
    EXPECT_EQ(screen.out, "1 a 2.50");
    EXPECT_EQ(screen.flushes, flushes + 1);  // the lock was released once

    screen.out.clear();
    // The flag removes the blank between values: 1 and 2 come out as "12" where they would
    // otherwise be "1 2".
    stack->space_on = false;  // SET SPACE OFF
    EXPECT_EQ(statement("echo_linefeed", {I(1), I(2)}), 0);
    EXPECT_EQ(screen.out, "12\n");
}

// The arguments are the PRETEXT option, a show flag, then pairs of piece kind and value: 0 is
// literal text, 1 a merged value, 2 a line break. In the first call the line of three blanks is
// trimmed to nothing and dropped with its break. The screen gets the result plus a final newline.
TEST_F(Console, TextBodiesFollowThePretextRules) {
    // PRETEXT 1 + 4: blanks at line starts go, lines left empty are dropped.
    EXPECT_EQ(function("stackcall_text", {I(5), I(1), I(0), C("a"), I(2), C("\n"), I(0), C("   "),
                                          I(2), C("\n"), I(1), C("b"), I(2), C("\n"), I(0), C("c")}),
              "C:a\nb\nc");
    EXPECT_EQ(screen.out, "a\nb\nc\n");

    screen.out.clear();
    // PRETEXT 8 joins the lines; NOSHOW writes nothing.
    EXPECT_EQ(function("stackcall_text", {I(8), I(0), I(0), C("a"), I(2), C("\n"), I(0), C(" b")}),
              "C:a b");
    EXPECT_EQ(screen.out, "");

    // A string prefix starts the text and follows every break, untrimmed.
    EXPECT_EQ(function("stackcall_text", {C("> "), I(0), I(0), C(" a"), I(2), C("\n"), I(0), C("b")}),
              "C:>  a\n> b");
    // Blanks after a merged value are no line start.
    EXPECT_EQ(function("stackcall_text", {I(1), I(0), I(1), C("x"), I(0), C("  y")}), "C:x  y");
}

TEST_F(Console, TextBodiesRefuseOtherOptionsAndPieceKinds) {
    EXPECT_EQ(function("stackcall_text", {L(true), I(1), I(0), C("a")}), "error 11");
    // The option must be an integer or a string; the float 4 is refused although the integer 4 is
    // a valid bit.
    EXPECT_EQ(function("stackcall_text", {N(4), I(1), I(0), C("a")}), "error 11");
    // The show flag is on, yet the unknown piece kind 7 fails before anything reaches the screen.
    EXPECT_EQ(function("stackcall_text", {I(0), I(1), I(7), C("a")}), "error 1001");
    EXPECT_EQ(screen.out, "");
}

TEST_F(Console, PretextAppliesTheRulesToAReadyText) {
    // Bit 1 removes blanks but not tabs, so " \tb" keeps its tab. Bit 4 drops the empty second
    // line, and the \r\n break is kept as it stands.
    EXPECT_EQ(function("pretext", {C("  a\n\n \tb\r\nc"), I(1 | 4)}), "C:a\n\tb\r\nc");
    EXPECT_EQ(function("pretext", {C("\t a"), I(2)}), "C: a");  // blanks after tabs stay
    // Each line is followed by a blank, the last one included although it has no break. The same
    // option in stackcall_text above leaves no blank at the end.
    EXPECT_EQ(function("pretext", {C("a\nb"), I(8)}), "C:a b ");
    // \n\r counts as one break, so the prefix appears once after it. Nothing is added after the
    // break that ends the text.
    EXPECT_EQ(function("pretext", {C("a\n\rb\n"), C("> ")}), "C:> a\n\r> b\n");
    EXPECT_EQ(function("pretext", {Null(), I(8)}), "X");
    EXPECT_EQ(function("pretext", {C("a"), L(true)}), "error 11");
}

TEST_F(Console, MessageBoxMapsButtonsAndAnswers) {
    screen.answer = MsgBoxNo;
    // Option 4 asks for Yes and No. Without a default offset the first button, Yes, is the
    // default, and the screen's No is returned as 7.
    EXPECT_EQ(function("messagebox", {C("Save?"), I(4), C("Editor")}), "I:7");
    EXPECT_EQ(screen.buttons, MsgBoxYes | MsgBoxNo);
    EXPECT_EQ(screen.default_button, MsgBoxYes);
    EXPECT_EQ(screen.title, "Editor");
    EXPECT_EQ(screen.text, "Save?");

    screen.answer = MsgBoxCancel;
    // The low part picks the buttons and the rest picks the default: 3 is Yes, No and Cancel, and
    // 512 selects the third. A missing title arrives as an empty string.
    EXPECT_EQ(function("messagebox", {C("x"), I(3 + 512)}), "I:2");
    EXPECT_EQ(screen.default_button, MsgBoxCancel);
    EXPECT_EQ(screen.title, "");

    screen.answer = MsgBoxRetry;
    EXPECT_EQ(function("messagebox", {C("x"), I(2 + 256)}), "I:4");
    EXPECT_EQ(screen.default_button, MsgBoxRetry);

    // OK alone has no second button: no default, and a screen that answers
    // with the default answers 0, which maps to nothing.
    screen.answer = -1;
    EXPECT_EQ(function("messagebox", {C("x"), I(0 + 256)}), "error 1001");
    EXPECT_EQ(screen.buttons, MsgBoxOk);
    EXPECT_EQ(screen.default_button, 0);
    EXPECT_EQ(function("messagebox", {C("x")}), "I:1");
}

TEST_F(Console, OutputBufferCollectsUntilFlushedOrCleaned) {
    EXPECT_EQ(function("ob_start", {}), "L:.F.");
    EXPECT_EQ(statement("echo", {C("x")}), 0);
    EXPECT_EQ(screen.out, "");
    // Reading the buffer does not empty it; the flush that follows still writes the "x".
    EXPECT_EQ(function("ob_get_content", {}), "C:x");
    EXPECT_EQ(function("ob_end_flush", {}), "L:.F.");
    EXPECT_EQ(screen.out, "x");

    function("ob_start", {});
    statement("echo_linefeed", {C("gone")});
    function("ob_end_clean", {});
    EXPECT_EQ(screen.out, "x");
    // With no buffer open the content is an empty string, not an error.
    EXPECT_EQ(function("ob_get_content", {}), "C:");
}

TEST_F(Console, SetTextmergeCapturesIntoAVariable) {
    // TO without a target open does nothing; ADDITIVE is not available.
    EXPECT_EQ(statement("set_textmerge_to", {I(32), Null(), Null()}), 0);
    EXPECT_EQ(variable("merged"), "<none>");
    EXPECT_EQ(statement("set_textmerge_to", {I(16), C("merged"), Null()}), 1001);

    // These flags open the capture, switch merging on and switch showing off, as the next two
    // checks confirm.
    EXPECT_EQ(statement("set_textmerge_to", {I(1 | 8), C("merged"), Null()}), 0);
    EXPECT_TRUE(stack->textmerge_on);
    EXPECT_FALSE(stack->textmerge_show);
    // A second target is refused while the first is open, and the capture into "merged" goes on.
    EXPECT_EQ(statement("set_textmerge_to", {I(0), C("other"), Null()}), 2044);
    EXPECT_EQ(statement("textmerge", {I(0), C("a"), I(1), I(5), I(2), C("\n"), I(0), C("b")}), 0);
    EXPECT_EQ(screen.out, "");  // NOSHOW
    EXPECT_EQ(statement("set_textmerge_to", {I(32 | 4), Null(), Null()}), 0);
    // The variable is read once the capture is closed. A break is stored there as \r\n, whatever
    // text the break piece carried, while the screen below receives that text unchanged.
    EXPECT_EQ(variable("merged"), "C:a5\r\nb");
    EXPECT_EQ(stack->textmerge_capture, nullptr);

    // SHOW writes every value, the break's own text included.
    EXPECT_EQ(statement("textmerge", {I(0), C("c"), I(2), C("\n")}), 0);
    EXPECT_EQ(screen.out, "c\n");
}

TEST_F(Console, ScreenDialogsTheConsoleLacksAreNotAvailable) {
    std::string message;
    EXPECT_EQ(statement("wait", {I(0), Null(), Null()}, &message), 1001);
    EXPECT_EQ(message, "Feature 'wait' is not available.");
    EXPECT_EQ(statement("browse", {}, &message), 1001);
    EXPECT_EQ(message, "Feature 'browse' is not available.");
    // `edits` is still false, so this refusal comes from the base screen that the recording screen
    // forwards to.
    EXPECT_EQ(statement("modify_command", {C("x.prg")}, &message), 1001);
    EXPECT_EQ(message, "Feature 'modify command' is not available.");
    EXPECT_EQ(statement("clear", {}), 0);
    EXPECT_EQ(screen.clears, 1);
}

TEST_F(Console, ModifyCommandHandsTheScreenANameWithSlashes) {
    screen.edits = true;
    EXPECT_EQ(statement("modify_command", {C("sub\\prog.prg")}), 0);
    EXPECT_EQ(screen.edited, "sub/prog.prg");
}

TEST_F(Console, ShutdownMakesTheScreenNonInteractive) {
    // Interactive mode is switched on first, so the false read after the shutdown must come from
    // the shutdown itself.
    screen.set_interactive(true);
    rt->shutdown();
    EXPECT_FALSE(screen.is_interactive());
    EXPECT_EQ(rt->data->main_stack, nullptr);
    stack = rt->get_main_stack();  // the fixture shuts down again
}
