// The console message box: its prompt, the answers it takes and the ones it
// asks again for, and a screen that must not ask at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "support/redirect.h"
#include "tarvokit/screen.h"

using namespace tarvokit;
using tarvokit::test::Capture;
using tarvokit::test::PipeFeed;

namespace {

// Runs the console message box with its input fed from a pipe and its output captured, then
// compares the button returned and the exact text shown. Buttons form a bit mask, and the default
// and the result are single bits of the same kind. ask does one such round on a new screen and
// returns both outcomes together, while the non-interactive test repeats the steps itself because
// it also needs to see what is left in the pipe.
struct Asked {
    int result;
    std::string shown;
};

// The default flags make the screen interactive, so it asks although its input is a pipe.
Asked ask(std::string const& input, char const* title, char const* text, int buttons,
          int default_button, int flags = 0x100) {
    std::unique_ptr<Screen> s(CreateScreen(flags));
    PipeFeed feed(input);
    Capture out(1);
    int r = s->msgbox(String(title), String(text), buttons, default_button, 0);
    return {r, out.text()};
}

// Square brackets mark the default button. Ignore is 64 and Retry 32, so the prompt order does not
// follow the bit values.
std::string const retry_prompt = "Abort(a), Ignore(i), Retry[r]: ";

}  // namespace

TEST(MsgBox, AnswersAndPrompts) {
    // The first letter decides, so "abort, please" means Abort. Capitals are refused: "x" and "I"
    // each cost an "invalid input" line and a new prompt before "i" is taken.
    struct Case {
        char const* input;
        int result;
        std::string shown;
    } const cases[] = {
        {"\n", 32, retry_prompt + "\n"},
        {"i\n", 64, retry_prompt + "\n"},
        {"abort, please\n", 16, retry_prompt + "\n"},
        {"x\nI\ni\n", 64,
         retry_prompt + "invalid input\n" + retry_prompt + "invalid input\n" + retry_prompt + "\n"},
        {"", 32, retry_prompt + "\n"},  // end of input: an empty answer
    };
    for (auto const& c : cases) {
        Asked a = ask(c.input, "", "", 16 + 32 + 64, 32);
        EXPECT_EQ(a.result, c.result) << c.input;
        EXPECT_EQ(a.shown, c.shown) << c.input;
    }
}

TEST(MsgBox, ErrorDialogQuestion) {
    Asked a = ask("\n", "", "", 8 + 32 + 64, 8);
    EXPECT_EQ(a.result, 8);
    EXPECT_EQ(a.shown, "Cancel[c], Ignore(i), Retry(r): \n");
}

TEST(MsgBox, TitleTextAndAllButtonsInTableOrder) {
    Asked a = ask("y\n", "Title", "Body", 127, 1);
    EXPECT_EQ(a.result, 2);
    EXPECT_EQ(a.shown, "Title\nBody\n\nOk[o], Yes(y), No(n), Cancel(c), Abort(a), Ignore(i), "
                       "Retry(r): \n");
}

TEST(MsgBox, DefaultNotAmongTheButtons) {
    Asked a = ask("\n", "", "Sure?", 2 + 4, 32);
    // An empty answer gives -1 when the default is not on offer, and no button is shown in
    // brackets.
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.shown, "Sure?\n\nYes(y), No(n): \n");
}

TEST(MsgBox, NonInteractiveScreenReadsNothing) {
    std::unique_ptr<Screen> s(CreateScreen(1));
    PipeFeed feed("i\n");
    std::string shown;
    int r;
    {
        Capture out(1);
        r = s->msgbox(String("T"), String("Text"), 16 + 32 + 64, 32, 0);
        shown = out.text();
    }
    EXPECT_EQ(r, 32);
    EXPECT_EQ(shown, "T\nText\n\n");
    char left[3] = {};
    // Both bytes are still in the pipe, which shows that the box consumed no input before
    // returning its default.
    EXPECT_EQ(read(0, left, 2), 2);
    EXPECT_STREQ(left, "i\n");
}
