// The error dialog of programs that belong to a module, with a screen that
// records what is written and answers the question from a script.
#include <deque>

#include "tarvokit/screen.h"
#include "vm/error_handling.h"
#include "vm/module.h"
#include "vm/screen_swap.h"
#include "vm_harness.h"

namespace tarvokit::test {
namespace {

class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    // Takes the next scripted answer, or Cancel once the script is empty, so a test that sets no
    // answers takes the Cancel path. The last argument is ignored.
    int msgbox(String const& title, String const& text, int buttons, int default_button,
               int) override {
        ++asked;
        // The dialog passes an empty title and text; the error itself is written through
        // internal_err.
        EXPECT_EQ(title.size(), 0u);
        EXPECT_EQ(text.size(), 0u);
        last_buttons = buttons;
        last_default = default_button;
        // front() on an empty deque is undefined, hence the check before reading and again before
        // removing.
        int answer = answers.empty() ? MsgBoxCancel : answers.front();
        if (!answers.empty()) answers.pop_front();
        return answer;
    }
    std::string out, err;
    std::deque<int> answers;
    int asked = 0;
    int last_buttons = 0;
    int last_default = 0;
};

// Kept outside the fixture because flaky is passed as a plain function pointer. The Dialog
// constructor resets it for each test.
int flaky_calls = 0;
// Fails the first time it runs, then gives 1.
void flaky(VmStack*, size_t, Variant* result) {
    // The counter rises before the throw, so a retried call sees 1 and succeeds. On failure the
    // result is left unwritten.
    if (flaky_calls++ == 0) throw RuntimeError(12, String("X"));
    result->set_integer(1);
}

struct Dialog : VmFixture {
    Dialog() {
        runtime.services->screen = &screen;
        flaky_calls = 0;
    }
    // The screen member is destroyed before the VmFixture base, so the pointer to it is cleared
    // first.
    ~Dialog() override { runtime.services->screen = nullptr; }

    // Statement 1: y = 1; statement 2: z = flaky() (at line 4, column 7);
    // statement 3: RETURN y + 10 (absent with `last`).
    Program* three_statements(bool last = false) {
        b.statement(1);
        b.add<VmOpReadConstInteger>(1);
        b.add<VmOpWriteMemarByName>(sym("y"));
        // Statement marks are where an answer resumes: Retry goes back to the mark of the failing
        // statement, Ignore goes on to the next one.
        b.statement(2);
        b.add<VmOpEspAlloc>();
        b.at(4, 7);
        b.add<VmOpCallNative>(&flaky, 0);
        b.add<VmOpWriteMemarByName>(sym("z"));
        // Without statement 3 the failing statement is the last, and the program has no explicit
        // return value.
        if (!last) {
            b.statement(3);
            b.add<VmOpReadMemvarByName>(sym("y"));
            b.add<VmOpReadConstInteger>(10);
            b.add<VmOpBinaryAdd>();
            b.add<VmOpReturnValue>();
        }
        Program* p = b.build("f");
        // The dialog appears only for programs with a module, whose path is printed in the report.
        p->module = &module;
        return p;
    }

    RecordingScreen screen;
    Module module{String("/srv/app/main.prg")};
};

TEST_F(Dialog, CancelReportsAsksPrintsTheTraceAndPropagates) {
    Program* f = three_statements();
    UserFunction inner(f);
    b.add<VmOpEspAlloc>();
    b.at(2, 3);
    b.add<VmOpCallUserFunction>(&inner, 0);
    b.add<VmOpReturnValue>();
    Program* outer = b.build();  // anonymous
    outer->module = &module;
    EXPECT_EQ(error_of_run(outer), 12);
    // The script is empty, so the answer is Cancel. The trace starts with the innermost call,
    // which has the highest number.
    EXPECT_EQ(screen.err,
              "(Runtime error) 12 - Variable 'X' is not found.\n"
              " in /srv/app/main.prg, line 4, column 7, program f\n"
              "\n"
              "(Stack trace)\n"
              " #002 in /srv/app/main.prg, line 4, column 7, program f\n"
              " #001 in /srv/app/main.prg, line 2, column 3, program <anonymous>\n"
              "\n");
    EXPECT_EQ(screen.asked, 1);  // reported once, not again by the caller
    EXPECT_EQ(screen.last_buttons, 104);
    EXPECT_EQ(screen.last_default, 8);
    expect_clean();
}

TEST_F(Dialog, RetryRunsTheStatementAgainFromItsFirstOperation) {
    screen.answers = {MsgBoxRetry};
    // The second run of statement 2 succeeds, and statement 3 returns 1 + 10.
    EXPECT_EQ(run(three_statements()), "I:11");
    EXPECT_EQ(flaky_calls, 2);
    EXPECT_EQ(screen.asked, 1);
    expect_clean();
}

TEST_F(Dialog, IgnoreGoesOnWithTheNextStatementOrReturnsAfterTheLast) {
    screen.answers = {MsgBoxIgnore};
    // z is never written, but statement 3 reads only y, so the result is still 11.
    EXPECT_EQ(run(three_statements()), "I:11");
    EXPECT_EQ(flaky_calls, 1);
    screen.answers = {MsgBoxIgnore};
    // flaky fails only while the counter is 0, so it must be reset to raise the error again.
    flaky_calls = 0;
    // No statement is left to go on with, so the program ends with .T. as its result.
    EXPECT_EQ(run(three_statements(true)), "L:.T.");
    expect_clean();
}

TEST_F(Dialog, AnOtherAnswerCountsAsCancel) {
    // The trace in the output shows that this answer was handled the same way as Cancel.
    screen.answers = {-1};
    EXPECT_EQ(error_of_run(three_statements()), 12);
    EXPECT_NE(screen.err.find("(Stack trace)"), std::string::npos);
    expect_clean();
}

TEST_F(Dialog, ProgramsWithoutModuleAndOperationsWithoutLocation) {
    Program* p = three_statements();
    // Without a module the error goes straight to the caller: nothing is printed and nothing is
    // asked.
    p->module = nullptr;
    EXPECT_EQ(error_of_run(p), 12);
    EXPECT_EQ(screen.err, "");
    EXPECT_EQ(screen.asked, 0);

    flaky_calls = 0;
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallNative>(&flaky, 0);
    b.add<VmOpReturnValue>();
    Program* q = b.build("g");
    q->module = &module;
    EXPECT_EQ(error_of_run(q), 12);
    EXPECT_NE(screen.err.find(" in /srv/app/main.prg, line 0, column 0, program g\n"),
              std::string::npos);
    expect_clean();
}

TEST_F(Dialog, LongTextsAreCut) {
    // Longer than the limits for both the location line and the trace line, so each has to be cut.
    std::string long_name(10000, 'm');
    Module wide{String(("/" + long_name).c_str())};
    String message(std::string(3000, 'e').c_str());
    EXPECT_EQ(error_report_line(12, message).size(), 1024u);
    b.add<VmOpEspAlloc>();
    b.add<VmOpCallNative>(&flaky, 0);
    b.add<VmOpReturnValue>();
    Program* p = b.build("g");
    p->module = &wide;
    EXPECT_EQ(error_of_run(p), 12);
    size_t first = screen.err.find('\n');
    size_t second = screen.err.find('\n', first + 1);
    // Counts the characters between the first two line ends, which is the location line without
    // its own line end.
    EXPECT_EQ(second - first - 1, 8192u);
    size_t trace = screen.err.find(" #001");
    ASSERT_NE(trace, std::string::npos);
    // The trace line has a smaller limit than the location line above, although both contain the
    // same path.
    EXPECT_EQ(screen.err.find('\n', trace) - trace, 2048u);
    expect_clean();
}

TEST_F(Dialog, ScreenSwapSilencesOneStack) {
    RecordingScreen silent;
    {
        ScreenSwap swap(&stack, &silent);
        // The silent screen has no scripted answers, so it cancels and the error still reaches the
        // caller.
        EXPECT_EQ(error_of_run(three_statements()), 12);
    }
    EXPECT_NE(silent.err.find("(Runtime error) 12"), std::string::npos);
    EXPECT_EQ(screen.err, "");
    // Leaving the block ended the swap, so the stack uses the fixture's screen again.
    EXPECT_EQ(stack.screen(), &screen);
}

}  // namespace
}  // namespace tarvokit::test
